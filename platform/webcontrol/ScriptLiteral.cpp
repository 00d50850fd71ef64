/*
 * Turns values into script text and back. ScriptStringLiteral quotes and escapes text,
 * ScriptLiteralOf writes a VARIANT as a literal (using the same quoting for BSTRs), and
 * VariantFromScript maps what evaluateJavaScript returns to a VARIANT.
 */
#include "ScriptLiteral.h"

#include <cmath>
#include <limits>

#include "QtText.h"

namespace webcontrol {

QString ScriptStringLiteral(const QString& text) {
  QString literal;
  // The two quotes make the least length; each escape makes the string grow past this.
  literal.reserve(text.size() + 2);
  literal += QLatin1Char('"');
  for (const QChar c : text) {
    const ushort unit = c.unicode();
    // A quote or backslash gets a backslash before it: a"b becomes "a\"b".
    if (unit == '"' || unit == '\\') {
      literal += QLatin1Char('\\');
      literal += c;
    } else if (unit < 0x20 || unit == 0x2028 || unit == 0x2029) {
      literal += QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0'));
    } else {
      literal += c;
    }
  }
  literal += QLatin1Char('"');
  return literal;
}

bool ScriptLiteralOf(const VARIANT& value, QString* literal) {
  switch (value.vt) {
    case VT_BSTR: *literal = ScriptStringLiteral(ToQString(value.bstrVal)); return true;
    // A 32-bit integer is written in decimal, with a minus sign when negative.
    case VT_I4: *literal = QString::number(value.lVal); return true;
    // Any boolVal other than VARIANT_FALSE counts as true.
    case VT_BOOL: *literal = value.boolVal == VARIANT_FALSE ? QStringLiteral("false") : QStringLiteral("true"); return true;
    case VT_R8:
      // NaN and the infinities have no literal, so the argument is refused.
      if (!std::isfinite(value.dblVal)) return false;
      *literal = QString::number(value.dblVal, 'g', 17);
      return true;
    case VT_EMPTY: *literal = QStringLiteral("undefined"); return true;
    case VT_NULL: *literal = QStringLiteral("null"); return true;
    default: return false;
  }
}

void VariantFromScript(const QVariant& value, VARIANT* result) {
  // The VARIANT starts as VT_EMPTY, which is what every unhandled type leaves behind.
  VariantInit(result);
  switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::QString:
      result->vt = VT_BSTR;
      // The BSTR is newly allocated and belongs to the VARIANT from here on.
      result->bstrVal = ToBstr(value.toString());
      return;
    case QMetaType::Bool:
      result->vt = VT_BOOL;
      result->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case QMetaType::Int:
    case QMetaType::Double: {
      const double number = value.toDouble();
      // Whole numbers with magnitude up to 2147483647 become VT_I4: 3.0 gives 3, but 2.5, 3e9 and
      // NaN stay VT_R8, and so does -2147483648, whose magnitude is past the limit.
      if (std::trunc(number) == number && std::fabs(number) <= std::numeric_limits<LONG>::max()) {
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(number);
      } else {
        result->vt = VT_R8;
        result->dblVal = number;
      }
      return;
    }
    default: return;
  }
}

}  // namespace webcontrol
