#pragma once
// Values written into script text as literals, never as code: strings as JSON string literals
// (with U+2028 and U+2029 escaped, which JSON allows raw and script does not), other values as
// the literal of their type.

#include <QString>
#include <QVariant>

#include "com/Variant.h"

namespace webcontrol {

QString ScriptStringLiteral(const QString& text);
// False for a type that has no script literal (the text is then left alone).
bool ScriptLiteralOf(const VARIANT& value, QString* literal);
// A script value as the VARIANT a dispatch caller expects: strings as VT_BSTR, numbers as VT_I4
// when whole and small enough else VT_R8, booleans as VT_BOOL, anything else VT_EMPTY.
void VariantFromScript(const QVariant& value, VARIANT* result);

}  // namespace webcontrol
