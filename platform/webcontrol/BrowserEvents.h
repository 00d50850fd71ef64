#pragma once
// Fires the browser events on the control's event point, each packed as Windows packs it: URLs,
// flags, target frames, post data, headers and status codes by reference to VARIANTs the control
// keeps for the call, cancel flags by reference to a VARIANT_BOOL of the control's own.

#include <QByteArray>
#include <QString>

#include "com/ConnectionPoint.h"

namespace webcontrol {

class BrowserEvents {
 public:
  explicit BrowserEvents(winport::ConnectionPoint& point) : m_point(point) {}

  // Each returns true when a sink cancelled.
  bool beforeNavigate2(IDispatch* frame, const QString& url, LONG flags, const QString& targetFrame,
                       const QByteArray& postData, const QString& headers);
  bool navigateError(IDispatch* frame, const QString& url, const QString& targetFrame, LONG status);
  // NewWindow2, then NewWindow3; no window ever opens, whatever the sinks answer.
  void newWindow(const QString& referrer, const QString& url);

  void navigateComplete2(IDispatch* frame, const QString& url);
  void documentComplete(IDispatch* frame, const QString& url);
  void downloadBegin();
  void downloadComplete();
  void titleChange(const QString& title);
  void statusTextChange(const QString& text);
  void progressChange(LONG progress, LONG maximum);
  void commandStateChange(LONG command, bool enabled);
  void onVisible(bool visible);

 private:
  winport::ConnectionPoint& m_point;
};

}  // namespace webcontrol
