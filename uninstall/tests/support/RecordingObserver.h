#pragma once
// Observer and view stand-ins that record what the uninstaller tells them, from any thread.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "VeyoUninstallObserver.h"
#include "VeyoUninstallView.h"
#include "kernel/TextConversion.h"

namespace uninstall_testing {

// Calls in order, each as a line of text: "running", "exited", "progress <done>/<total> <text>", "finished".
class CallRecord {
 public:
  void add(const std::string& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
  }
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  bool has(const std::string& call) const {
    const auto all = calls();
    return std::find(all.begin(), all.end(), call) != all.end();
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

class RecordingObserver : public VeyoUninstallObserver {
 public:
  CallRecord record;
  void onClientRunning() override { record.add("running"); }
  void onClientExited() override { record.add("exited"); }
  void onProgress(const std::u16string& text, int done, int total) override {
    record.add("progress " + std::to_string(done) + "/" + std::to_string(total) + " " + winport::Utf16ToUtf8(text));
  }
  void onCleanFinished() override { record.add("finished"); }
};

// The view the control drives, recording its calls in `record` (which outlives the view).
class RecordingView : public VeyoUninstallView {
 public:
  explicit RecordingView(CallRecord& record) : m_record(record) {}
  void showPrompt() override { m_record.add("showPrompt"); }
  void showRetry(const std::u16string& text) override { m_record.add("showRetry " + winport::Utf16ToUtf8(text)); }
  void closePrompt() override { m_record.add("closePrompt"); }
  void showMainWindow() override { m_record.add("showMainWindow"); }
  void postProgress(const std::u16string& text, int done, int total) override {
    m_record.add("postProgress " + std::to_string(done) + "/" + std::to_string(total) + " " +
                 winport::Utf16ToUtf8(text));
  }
  void postFinished() override { m_record.add("postFinished"); }
  void postLeft(const std::u16string& path, int total) override {
    m_record.add("postLeft " + std::to_string(total) + " " + winport::Utf16ToUtf8(path));
  }
  VeyoUninstallControl* control() const { return m_control; }

 private:
  CallRecord& m_record;
};

}  // namespace uninstall_testing
