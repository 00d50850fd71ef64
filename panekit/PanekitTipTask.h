#pragma once
// One tip: its definition, its window and its state. Tasks are shared (the manager's list, and a
// call into the host's sink holds its task until it returns). GUI thread only.
//
// States: new (-3), ready (1: id, window and definition given), create failed (-4), pending (6:
// created, not shown), shown (7), hidden (8), closed (-2). A task above 0 is alive. A change from
// pending to hidden is ignored.

#include <memory>
#include <string>

#include "PanekitTips.h"
#include "PanekitTipsBaseWnd.h"
#include "PanekitTipsWndDataBase.h"

class PanekitTipTask : public std::enable_shared_from_this<PanekitTipTask> {
 public:
  static constexpr int kStateNew = -3;
  static constexpr int kStateReady = 1;
  static constexpr int kStateCreateFailed = -4;
  static constexpr int kStatePending = 6;
  static constexpr int kStateShown = 7;
  static constexpr int kStateHidden = 8;
  static constexpr int kStateClosed = -2;
  static constexpr int kEventTimer = 1;

  PanekitTipTask() = default;
  // Deletes the window, lets go of the sink and the definition, stops the timer.
  virtual ~PanekitTipTask();
  PanekitTipTask(const PanekitTipTask&) = delete;
  PanekitTipTask& operator=(const PanekitTipTask&) = delete;

  // Ready once the id, the window and the definition are all given.
  void init(VPEWtlTipType type, unsigned id, std::unique_ptr<PanekitTipsBaseWnd> window,
            std::shared_ptr<PanekitTipsWndDataBase> definition);

  // Beside the view when it is valid; the first show creates the window (and starts the timer).
  virtual bool show(vp::dui::VPDUIView view);
  virtual bool hide();
  // Shows a pending tip, or one that was shown before it was hidden.
  virtual bool restore();
  virtual bool refreshVisibility();
  virtual bool commitData();
  virtual bool reposition(vp::dui::VPDUIView view);
  virtual void close();
  virtual bool modifyData(const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value);
  // kEventTimer: tells the sink.
  virtual void onEvent(int code);

  // Takes a reference on the sink and lets go of the one it held.
  void setSink(IPanekitEvent* sink);
  // The view the tip shows beside, when valid.
  void setTarget(const vp::dui::VPDUIView& view);
  unsigned id() const { return m_id; }
  int state() const { return m_state; }
  int previousState() const { return m_previousState; }
  bool alive() const { return m_state > 0; }
  bool closed() const { return m_state == kStateClosed; }
  HWND targetWindow() const { return m_definition != nullptr ? m_definition->targetWindow : nullptr; }

 protected:
  void changeState(int state);

 private:
  void startTimer();
  void stopTimer();
  void onTimer();

  UINT_PTR m_timer = 0;
  VPEWtlTipType m_type = TipCorner;
  unsigned m_id = 0;
  IPanekitEvent* m_sink = nullptr;  // one reference
  std::unique_ptr<PanekitTipsBaseWnd> m_window;
  std::shared_ptr<PanekitTipsWndDataBase> m_definition;
  int m_state = kStateNew;
  int m_previousState = kStateNew;
};

// A result tip: its timer closes it, as panekit_tips_close does.
class PanekitTipTaskResult : public PanekitTipTask {
 public:
  void onEvent(int code) override;
};
