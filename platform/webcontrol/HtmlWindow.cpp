/*
 * Runs script in a frame and reads its user agent; each call checks the thread and that the frame
 * still exists before touching it.
 */
#include "HtmlWindow.h"

#include <QVariant>

#include "QtText.h"

namespace webcontrol {

namespace {

// The match ignores case, so "jscript" passes as well as "JavaScript"; any other language, empty
// included, makes execScript return E_INVALIDARG.
bool IsJavaScript(const QString& language) {
  return language.compare(QLatin1String("JavaScript"), Qt::CaseInsensitive) == 0 ||
         language.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0;
}

}  // namespace

HRESULT HtmlWindow::get_clientInformation(IOmNavigator** navigator) {
  if (navigator == nullptr) return E_POINTER;
  *navigator = nullptr;
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  if (m_frame.isNull()) return E_FAIL;
  *navigator = new Navigator(m_frame);
  return S_OK;
}

HRESULT HtmlWindow::execScript(BSTR code, BSTR language, VARIANT* result) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  if (m_frame.isNull()) return E_FAIL;
  if (!IsJavaScript(ToQString(language))) return E_INVALIDARG;
  m_frame->evaluateJavaScript(ToQString(code));
  // The script's value is not passed back: a given result is only initialised, so it comes back
  // empty.
  if (result != nullptr) VariantInit(result);
  return S_OK;
}

HRESULT Navigator::get_userAgent(BSTR* agent) {
  if (agent == nullptr) return E_POINTER;
  *agent = nullptr;
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  if (m_frame.isNull()) return E_FAIL;
  *agent = ToBstr(m_frame->evaluateJavaScript(QStringLiteral("navigator.userAgent")).toString());
  return S_OK;
}

}  // namespace webcontrol
