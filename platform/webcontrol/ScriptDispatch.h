#pragma once
// A frame's script object: its names are the frame's global functions. A call passes the function
// name and every argument as script literals, never as code; the function's value comes back as a
// VARIANT, a thrown exception as DISP_E_EXCEPTION.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebFrame>

#include "DispatchObject.h"

namespace webcontrol {

class ScriptDispatch final : public DispatchObject<IDispatch, &IID_IDispatch> {
 public:
  explicit ScriptDispatch(QWebFrame* frame) : m_frame(frame) {}

  // DISP_E_UNKNOWNNAME for a name that is not a global function now.
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

 private:
  // Ids are positions in this list, from 1.
  QStringList m_names;
  QPointer<QWebFrame> m_frame;
};

}  // namespace webcontrol
