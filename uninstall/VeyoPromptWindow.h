#pragma once
// The prompt window of the interactive run: asks to confirm the removal (mode 0), and, while the
// client still runs, asks to quit it and retry (mode 1). Its confirm button hides it and tells the
// control; the check thread reaches it only through posted messages (WM_UNINSTALL_RETRY,
// WM_UNINSTALL_CLOSE_PROMPT). Closing it destroys its native window, which ends the first process's
// message loop. Lives on the user-interface thread.

#include "window/KsFrameWindow.h"

class KsEvent;
class KsGraphicsItem;
class KsPushButton;
class VeyoUninstallControl;

class VeyoPromptWindow : public KsFrameWindow {
 public:
  enum Mode { Confirm = 0, Retry = 1 };
  static constexpr int kWidth = 330;
  static constexpr int kHeight = 190;

  static const ClassRecord* staticClassRecord();

  VeyoPromptWindow();
  const ClassRecord* classRecord() const override;

  // Told when the user confirms (or retries); not owned.
  void setControl(VeyoUninstallControl* control) { m_control = control; }
  // Other values store the mode and change nothing else.
  void setMode(int mode);
  int mode() const { return m_mode; }

  KsPushButton* confirmButton() const { return m_confirmButton; }
  KsPushButton* cancelButton() const { return m_cancelButton; }
  KsPushButton* closeButton() const { return m_closeButton; }
  KsPushButton* minimiseButton() const { return m_minimiseButton; }
  KsGraphicsItem* confirmPage() const { return m_confirmPage; }
  KsGraphicsItem* retryPage() const { return m_retryPage; }

 private:
  void buildHeader();
  void buildPages();
  void buildButtons();
  void onWindowMessage(KsGraphicsItem* item, KsEvent* event);
  void onResized(KsGraphicsItem* item, KsEvent* event);
  void onConfirmClicked(KsGraphicsItem* item, KsEvent* event);
  void onCloseClicked(KsGraphicsItem* item, KsEvent* event);
  void onMinimiseClicked(KsGraphicsItem* item, KsEvent* event);

  VeyoUninstallControl* m_control = nullptr;
  KsPushButton* m_confirmButton = nullptr;
  KsGraphicsItem* m_content = nullptr;
  int m_mode = Confirm;
  KsGraphicsItem* m_header = nullptr;
  KsPushButton* m_cancelButton = nullptr;
  KsPushButton* m_closeButton = nullptr;
  KsPushButton* m_minimiseButton = nullptr;
  KsGraphicsItem* m_confirmPage = nullptr;
  KsGraphicsItem* m_retryPage = nullptr;
};

KS_REGISTER_CLASS(VeyoPromptWindow)
