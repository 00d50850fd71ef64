#include "VeyoUninstallView.h"

#include <cstdio>

#include "kernel/TextConversion.h"

void VeyoUninstallView::show(const std::string& what) {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  std::fprintf(stderr, "uninstall (no windows yet): %s\n", what.c_str());
}

void VeyoUninstallView::showPrompt() { show("prompt window: \"确定卸载Veyo吗？\" with [确定] and [取消]"); }

void VeyoUninstallView::showRetry(const std::u16string&) {
  show("prompt window, retry form: \"检测到Veyo正在运行，卸载无法继续！\" with [重试] and [取消]");
}

void VeyoUninstallView::closePrompt() { show("prompt window closed"); }

void VeyoUninstallView::showMainWindow() { show("progress window: \"正在卸载\""); }

void VeyoUninstallView::postProgress(const std::u16string& text, int done, int total) {
  show("progress " + std::to_string(done) + "/" + std::to_string(total) + ": " + winport::Utf16ToUtf8(text));
}

void VeyoUninstallView::postFinished() { show("progress window, end state: \"卸载已完成！\""); }

void VeyoUninstallView::setControl(VeyoUninstallControl* control) { m_control = control; }
