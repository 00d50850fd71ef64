#pragma once
// The progress window of the removal: a progress bar that creeps on by itself and rises with each
// step, the list of the removed files, and at the end "卸载已完成！" with its buttons enabled. When the
// removal left something, the list stays at the end, below that text, and names what was left. The
// cleaner thread reaches it only through posted messages (WM_UNINSTALL_PROGRESS and WM_UNINSTALL_LEFT
// with a payload of ProgressPayloads, WM_UNINSTALL_FINISHED). Closing it destroys its native window,
// which ends the copy's message loop. Lives on the user-interface thread.
//
// However fast the messages come, it paints at most once a frame (16 ms), and at least once a frame
// while they come: posted messages go before WM_PAINT and timers, so a steady stream of them would
// otherwise leave the window unpainted until the stream ends. Every line and the bar's count are
// kept; only the text of the list's last item, which takes every line after the 398th, is laid out
// once a frame rather than for each pair of lines.

#include <chrono>
#include <vector>

#include "core/KsString.h"
#include "core/KsTimer.h"
#include "window/KsFrameWindow.h"

class KsColumnPositioner;
class KsEvent;
class KsGraphicsItem;
class KsGraphicsSimpleTextItem;
class KsProgressBar;
class KsPushButton;
class KsScrollArea;
class ProgressPayloads;

class VeyoMainWindow : public KsFrameWindow {
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 360;
  // The running list holds at most this many items; later lines replace the last item's text. The
  // end list of what was left holds one more: its count of the rest.
  static constexpr int kMaxLogItems = 200;
  // At the end, the list names at most this many things left, under a line with their count and
  // over one with the count of the rest.
  static constexpr int kMaxLeftLines = kMaxLogItems - 1;
  static constexpr int kTickMs = 300;
  static constexpr double kTickStep = 0.01;
  static constexpr int kFrameMs = 16;

  static const ClassRecord* staticClassRecord();

  VeyoMainWindow();
  const ClassRecord* classRecord() const override;

  // Where the progress messages' payloads come from; not owned. Without it those messages are
  // not read.
  void setPayloads(ProgressPayloads* payloads) { m_payloads = payloads; }

  // Adds a line to the list; lines reach it in pairs.
  void appendLog(const KsString& text);
  // Puts the lines gathered so far into the list.
  void flushLog();
  // The text of every list item as it shows, the last item's pending text included.
  std::vector<KsString> logLines() const;
  // How many times the window was painted by its frames.
  int framesPainted() const { return m_framesPainted; }

  KsProgressBar* progressBar() const { return m_progressBar; }
  KsPushButton* okButton() const { return m_okButton; }
  KsPushButton* closeButton() const { return m_closeButton; }
  KsPushButton* minimiseButton() const { return m_minimiseButton; }
  KsScrollArea* logList() const { return m_logList; }
  KsColumnPositioner* logColumn() const { return m_logColumn; }
  KsGraphicsSimpleTextItem* statusText() const { return m_statusText; }
  KsGraphicsSimpleTextItem* stepText() const { return m_stepText; }
  KsGraphicsSimpleTextItem* doneText() const { return m_doneText; }
  KsTimer& ticker() { return m_ticker; }

 private:
  void buildHeader();
  void buildPanel();
  void buildProgressBar(KsGraphicsItem* panel);
  void onWindowMessage(KsGraphicsItem* item, KsEvent* event);
  void onResized(KsGraphicsItem* item, KsEvent* event);
  void onProgress(std::uintptr_t wParam, std::intptr_t lParam);
  void onLeft(std::uintptr_t wParam, std::intptr_t lParam);
  void onFinished();
  void onTick();
  // A frame: the last item's text laid out, the scene's repaints handed on and painted now; at most
  // one each kFrameMs, the next one on a timer when it is not due yet.
  void frameDue();
  void showFrame();
  void applyLastItemText();
  void setLine(KsGraphicsSimpleTextItem* line, const KsString& text);
  // The list at the end of a removal that left something: what was left, below the end text.
  void showLeft();
  void onCloseClicked(KsGraphicsItem* item, KsEvent* event);
  void onMinimiseClicked(KsGraphicsItem* item, KsEvent* event);

  KsTimer m_ticker;
  KsScrollArea* m_logList = nullptr;
  KsPushButton* m_closeButton = nullptr;
  KsPushButton* m_okButton = nullptr;
  KsProgressBar* m_progressBar = nullptr;
  KsGraphicsSimpleTextItem* m_statusText = nullptr;
  KsGraphicsSimpleTextItem* m_stepText = nullptr;
  KsGraphicsSimpleTextItem* m_doneText = nullptr;
  KsGraphicsItem* m_header = nullptr;
  KsGraphicsItem* m_body = nullptr;
  KsString m_pendingLog;
  int m_pendingLines = 0;
  KsPushButton* m_minimiseButton = nullptr;
  KsColumnPositioner* m_logColumn = nullptr;
  KsGraphicsItem* m_logFrame = nullptr;
  ProgressPayloads* m_payloads = nullptr;
  KsString m_lastItemText;  // for the list's last item, laid out at the next frame; null when none
  KsTimer m_frameTimer;
  std::chrono::steady_clock::time_point m_lastFrame;
  int m_framesPainted = 0;
  std::vector<KsString> m_leftLines;
  int m_leftTotal = 0;
};

KS_REGISTER_CLASS(VeyoMainWindow)
