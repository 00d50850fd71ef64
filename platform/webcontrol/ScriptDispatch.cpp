/*
 * Exposes a frame's global functions to dispatch callers. GetIDsOfNames checks each name in the
 * frame with a typeof test and gives it a fixed id, and Invoke rebuilds the call from that id's
 * stored name and the arguments turned into script literals. m_names only grows, so a name keeps
 * its id after its function is gone, and Invoke's wrapper then reports it missing. Both refuse
 * other threads and a frame that has been destroyed.
 */
#include "ScriptDispatch.h"

#include <QVariantMap>

#include "QtText.h"
#include "ScriptLiteral.h"
#include "com/DispatchArguments.h"

namespace webcontrol {

HRESULT ScriptDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  if (m_frame.isNull()) return E_FAIL;
  // The arrays are read only when there is a name to look up: a count of zero succeeds with
  // nothing done.
  if (count > 0 && (names == nullptr || ids == nullptr)) return E_POINTER;
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) {
    // A null name becomes the empty string and is tested like any other name.
    const QString name = names[i] == nullptr ? QString() : QString::fromUtf16(names[i]);
    // The name enters the test as a quoted string literal, so a name such as a");x(" is looked up
    // as written and never run.
    const QString test = QStringLiteral("typeof window[%1] === 'function'").arg(ScriptStringLiteral(name));
    if (!m_frame->evaluateJavaScript(test).toBool()) {
      ids[i] = DISPID_UNKNOWN;
      // One unknown name sets the overall result, but the later names still get their ids.
      result = DISP_E_UNKNOWNNAME;
      continue;
    }
    // Asking for the same name again returns the id it got the first time.
    int index = m_names.indexOf(name);
    if (index < 0) {
      m_names.append(name);
      index = m_names.size() - 1;
    }
    // Ids start at 1: the first name stored gets 1, the third gets 3, and 0 is never handed out.
    ids[i] = index + 1;
  }
  return result;
}

HRESULT ScriptDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                               UINT* argumentError) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  if (m_frame.isNull()) return E_FAIL;
  // Only method calls are served; an id outside 1..m_names.size() was never handed out.
  if ((flags & DISPATCH_METHOD) == 0 || id < 1 || id > m_names.size()) return DISP_E_MEMBERNOTFOUND;
  QStringList arguments;
  const UINT count = params == nullptr ? 0 : params->cArgs;
  for (UINT k = 1; k <= count; ++k) {
    QString literal;
    const VARIANT* argument = winport::DispatchArgument(*params, k);
    if (argument == nullptr || !ScriptLiteralOf(*argument, &literal)) {
      // The position reported is count - k: with three arguments, a failure at k = 1 reports 2.
      if (argumentError != nullptr) *argumentError = count - k;
      return DISP_E_TYPEMISMATCH;
    }
    arguments.append(literal);
  }
  // The call runs inside a function of its own, so that a missing function and a throw come back
  // as values.
  const QString script =
    QStringLiteral("(function(){var f=window[%1];if(typeof f!=='function')return{t:'missing'};"
                   "try{return{t:'ok',v:f.call(window%2)};}catch(e){return{t:'error'};}})()")
      .arg(ScriptStringLiteral(m_names.at(id - 1)), arguments.isEmpty() ? QString() : QLatin1Char(',') + arguments.join(QLatin1Char(',')));
  // A result that is not an object becomes an empty map, so its tag is neither "missing" nor "ok"
  // and the call reports DISP_E_EXCEPTION.
  const QVariantMap answer = m_frame->evaluateJavaScript(script).toMap();
  const QString outcome = answer.value(QStringLiteral("t")).toString();
  if (outcome == QLatin1String("missing")) return DISP_E_MEMBERNOTFOUND;
  if (outcome != QLatin1String("ok")) return DISP_E_EXCEPTION;
  if (result != nullptr) {
    // Any earlier content of the caller's VARIANT is freed before the value is written.
    VariantClear(result);
    // A value of a type VariantFromScript does not handle comes back as VT_EMPTY.
    VariantFromScript(answer.value(QStringLiteral("v")), result);
  }
  return S_OK;
}

}  // namespace webcontrol
