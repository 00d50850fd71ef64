#pragma once
// A frame's window: runs script in it and gives its navigator. Lives on the page's thread; once the
// frame is gone every call fails with E_FAIL.

#include <QPointer>
#include <QWebFrame>

#include "DispatchObject.h"
#include "HtmlDocument2.h"

namespace webcontrol {

class HtmlWindow final : public DispatchObject<IHTMLWindow2, &IID_IHTMLWindow2> {
 public:
  explicit HtmlWindow(QWebFrame* frame) : m_frame(frame) {}

  HRESULT get_clientInformation(IOmNavigator** navigator) override;
  HRESULT execScript(BSTR code, BSTR language, VARIANT* result) override;

 private:
  QPointer<QWebFrame> m_frame;
};

// The window's navigator; it reads the page's user agent.
class Navigator final : public DispatchObject<IOmNavigator, &IID_IOmNavigator> {
 public:
  explicit Navigator(QWebFrame* frame) : m_frame(frame) {}

  HRESULT get_userAgent(BSTR* agent) override;

 private:
  QPointer<QWebFrame> m_frame;
};

}  // namespace webcontrol
