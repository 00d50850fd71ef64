/*
 * Hands out a frame's document parts as COM objects: each getter clears its out pointer, checks
 * the thread and that the frame still exists, and only then makes a new object over the same
 * frame.
 */
#include "HtmlDocument.h"

#include <QWebElement>

#include "HtmlElement.h"
#include "HtmlWindow.h"
#include "ScriptDispatch.h"

namespace webcontrol {

// RPC_E_WRONG_THREAD comes before the frame test, so a call from another thread never touches the
// QPointer.
HRESULT HtmlDocument::check() const {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  return m_frame.isNull() ? E_FAIL : S_OK;
}

HRESULT HtmlDocument::get_Script(IDispatch** script) {
  if (script == nullptr) return E_POINTER;
  *script = nullptr;
  const HRESULT state = check();
  if (FAILED(state)) return state;
  *script = new ScriptDispatch(m_frame);
  return S_OK;
}

HRESULT HtmlDocument::get_body(IHTMLElement** body) {
  if (body == nullptr) return E_POINTER;
  *body = nullptr;
  const HRESULT state = check();
  if (FAILED(state)) return state;
  const QWebElement element = m_frame->documentElement().findFirst(QStringLiteral("body"));
  if (element.isNull()) return E_FAIL;
  *body = new HtmlElement(m_frame, element);
  return S_OK;
}

HRESULT HtmlDocument::get_parentWindow(IHTMLWindow2** window) {
  if (window == nullptr) return E_POINTER;
  *window = nullptr;
  const HRESULT state = check();
  if (FAILED(state)) return state;
  *window = new HtmlWindow(m_frame);
  return S_OK;
}

}  // namespace webcontrol
