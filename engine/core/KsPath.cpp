/*
 * Path text helpers that split on '/', '\\' or ':' without touching the file system.
 */
#include "core/KsPath.h"

#include <initializer_list>

namespace {

int LastSeparator(const KsString& text) {
  // Takes the first separator kind that occurs, in this order, not the rightmost of all kinds.
  for (char16_t separator : {u'/', u'\\', u':'}) {
    const int at = text.lastIndexOf(separator);
    if (at >= 0) return at;
  }
  return -1;
}

}  // namespace

KsString containingFolderName(const KsString& path) {
  KsString text = path;
  int at = LastSeparator(text);
  if (at < 0) return KsString(u"");
  if (at == text.length() - 1) {
    text = text.left(at);
    at = LastSeparator(text);
  }
  if (at < 0) return KsString(u"");
  text = text.left(at);
  at = LastSeparator(text);
  if (at < 0) return KsString(u"");
  // For "C:/data/file.txt" the text is cut to "C:/data", the last '/' is at 2, and "data" comes
  // back.
  return text.mid(at + 1);
}

KsString withoutTrailingSlashes(const KsString& path) {
  int length = path.length();
  while (length > 0 && path.at(length - 1) == u'/') --length;
  return path.left(length);
}

bool isDriveLetter(const KsString& text) {
  if (text.length() != 1) return false;
  const char16_t c = text.at(0);
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
