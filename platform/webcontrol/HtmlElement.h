#pragma once
// An element of the page (the control hands out the body). Lives on the page's thread; once its
// frame is gone every call fails with E_FAIL.

#include <QPointer>
#include <QWebElement>
#include <QWebFrame>

#include "DispatchObject.h"
#include "HtmlDocument2.h"

namespace webcontrol {

class HtmlElement final : public DispatchObject<IHTMLElement, &IID_IHTMLElement> {
 public:
  HtmlElement(QWebFrame* frame, const QWebElement& element) : m_frame(frame), m_element(element) {}

  HRESULT put_innerHTML(BSTR html) override;
  HRESULT get_innerText(BSTR* text) override;

 private:
  HRESULT check() const;

  QPointer<QWebFrame> m_frame;
  QWebElement m_element;
};

}  // namespace webcontrol
