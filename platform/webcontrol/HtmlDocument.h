#pragma once
// A frame's document: its script object, its body and its window. Lives on the page's thread; once
// the frame is gone every call fails with E_FAIL.

#include <QPointer>
#include <QWebFrame>

#include "DispatchObject.h"
#include "HtmlDocument2.h"

namespace webcontrol {

class HtmlDocument final : public DispatchObject<IHTMLDocument2, &IID_IHTMLDocument2> {
 public:
  explicit HtmlDocument(QWebFrame* frame) : m_frame(frame) {}

  HRESULT get_Script(IDispatch** script) override;
  HRESULT get_body(IHTMLElement** body) override;
  HRESULT get_parentWindow(IHTMLWindow2** window) override;

 private:
  HRESULT check() const;

  QPointer<QWebFrame> m_frame;
};

// Stands for a frame other than the top one in the events: only its identity matters.
class FrameDispatch final : public DispatchObject<IDispatch, &IID_IDispatch> {};

}  // namespace webcontrol
