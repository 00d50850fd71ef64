#include "resource/KsUrl.h"

#include "core/KsPath.h"
#include "resource/KsAssignLib.h"

namespace {

// Empty rather than null, so that parts compare and compose alike however they were cut.
KsString Part(const KsString& text, int position, int n = -1) {
  const KsString part = text.mid(position, n);
  return part.isNull() ? KsString(u"") : part;
}

}  // namespace

KsUrl::KsUrl(const char* text) : KsUrl(KsString(text)) {}

KsUrl::KsUrl(const KsString& text) { m_null = !parse(text); }

bool KsUrl::parse(const KsString& text) {
  KsAssignLib* aliases = KsAssignLib::instance();
  const KsString expanded = aliases != nullptr ? aliases->expand(text) : text;

  const int colon = expanded.indexOf(u':');
  if (colon < 0 || isDriveLetter(expanded.left(colon))) {
    m_scheme = u"file";
    m_path = Part(expanded, 0);
    return true;
  }
  m_scheme = expanded.left(colon);
  if (expanded.mid(colon + 1, 2) != KsString(u"//")) return false;

  const int authorityStart = colon + 3;
  const int slash = expanded.indexOf(u'/', authorityStart);
  // Without a '/' after the authority the rest is all authority (a form the engine never makes).
  parseAuthority(Part(expanded, authorityStart, slash < 0 ? -1 : slash - authorityStart));
  if (slash >= 0) parsePathPart(Part(expanded, slash + 1));
  return true;
}

void KsUrl::parseAuthority(const KsString& authority) {
  KsString rest = authority;
  const int at = rest.indexOf(u'@');
  // A port counts only after a user part; "host:port" alone stays the host.
  if (at >= 0) {
    const int colon = rest.lastIndexOf(u':');
    if (colon > at) {
      m_port = Part(rest, colon + 1);
      rest = rest.left(colon);
    }
    m_user = rest.left(at);
    m_host = Part(rest, at + 1);
    return;
  }
  m_host = rest;
}

void KsUrl::parsePathPart(const KsString& pathPart) {
  const int question = pathPart.indexOf(u'?');
  const int hash = pathPart.indexOf(u'#');
  if (question >= 0) m_query = Part(pathPart, question + 1);
  // A '#' after the '?' belongs to the query (a form the engine never makes).
  if (hash >= 0 && (question < 0 || hash < question)) {
    m_path = pathPart.left(hash);
    m_fragment = Part(pathPart, hash + 1, question < 0 ? -1 : question - hash - 1);
  } else {
    m_path = question < 0 ? pathPart : pathPart.left(question);
  }
}

KsString KsUrl::toString() const {
  KsString text(u"");
  if (!m_scheme.isEmpty()) text.append(m_scheme).append(u"://");
  if (!m_user.isEmpty()) text.append(m_user).append(u'@');
  text.append(m_host);
  if (!m_port.isEmpty()) text.append(u':').append(m_port);
  if (!m_path.isEmpty()) text.append(u'/').append(m_path);
  if (!m_fragment.isEmpty()) text.append(u'#').append(m_fragment);
  if (!m_query.isEmpty()) text.append(u'?').append(m_query);
  return text;
}
