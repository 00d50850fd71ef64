/*
 * Sends every Qt message of the process into one shared list while a WarningCapture lives, then
 * puts the earlier handler back.
 */
#include "support/WarningCapture.h"

#include <mutex>

#include <QString>
#include <QtGlobal>

namespace webcontrol_testing {

namespace {

// These are shared by the whole process, not held per instance, so a new capture empties the lines
// an earlier one gathered.
std::mutex g_lock;
std::vector<std::string> g_lines;
QtMessageHandler g_previous = nullptr;

// Every message type is kept, not only warnings, and none is passed on to the earlier handler.
void Capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_lines.push_back(message.toStdString());
}

}  // namespace

WarningCapture::WarningCapture() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_lines.clear();
  g_previous = qInstallMessageHandler(Capture);
}

WarningCapture::~WarningCapture() { qInstallMessageHandler(g_previous); }

// Counts lines, not occurrences, so a line that holds the text twice counts once.
int WarningCapture::count(const std::string& text) const {
  int found = 0;
  for (const std::string& line : lines()) found += line.find(text) != std::string::npos ? 1 : 0;
  return found;
}

std::vector<std::string> WarningCapture::lines() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_lines;
}

}  // namespace webcontrol_testing
