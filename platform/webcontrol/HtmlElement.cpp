/*
 * Reads and writes an element's contents through QtWebKit, refusing calls made off the owner
 * thread or after its frame or element is gone.
 */
#include "HtmlElement.h"

#include "QtText.h"

namespace webcontrol {

HRESULT HtmlElement::check() const {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  // Either one being null makes every call fail with E_FAIL.
  return m_frame.isNull() || m_element.isNull() ? E_FAIL : S_OK;
}

HRESULT HtmlElement::put_innerHTML(BSTR html) {
  const HRESULT state = check();
  if (FAILED(state)) return state;
  m_element.setInnerXml(ToQString(html));
  return S_OK;
}

HRESULT HtmlElement::get_innerText(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  const HRESULT state = check();
  if (FAILED(state)) return state;
  *text = ToBstr(m_element.toPlainText());
  return S_OK;
}

}  // namespace webcontrol
