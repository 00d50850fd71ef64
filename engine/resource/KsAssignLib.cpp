/*
 * Keeps the process-wide alias table and expands leading aliases in resource addresses.
 * setDefaults fills the table on the first expand, and clear empties it and lets the next expand
 * fill it again. expand repeats its lookups so that an alias may point at another alias, with a
 * limit on rounds that stops cycles.
 */
#include "resource/KsAssignLib.h"

#include "core/KsDebug.h"
#include "core/KsPath.h"
#include "core/KsSingleton.h"
#include "resource/ApplicationPaths.h"

namespace {

bool EndsWith(const KsString& text, const KsString& suffix) {
  return text.length() >= suffix.length() && text.right(suffix.length()) == suffix;
}

}  // namespace

const ClassRecord* KsAssignLib::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsAssignLib", ksTypeId("ASLB"), nullptr, KsRttiObject::staticClassRecord(), sizeof(KsAssignLib));
  return record;
}

KsAssignLib* KsAssignLib::instance() { return KsSingleton<KsAssignLib>::instance(); }

KsAssignLib* KsAssignLib::existing() { return KsSingleton<KsAssignLib>::existing(); }

const ClassRecord* KsAssignLib::classRecord() const { return staticClassRecord(); }

bool KsAssignLib::addAlias(const KsStringPair& alias) {
  if (alias.first.isEmpty() || alias.second.isEmpty()) return false;
  auto& aliases = m_aliases.edit();
  // emplace leaves an existing key alone, so the old entry is erased first to let the new target
  // win.
  aliases.erase(alias.first);
  aliases.emplace(alias.first, alias.second);
  return true;
}

KsString KsAssignLib::expand(const KsString& text) {
  if (!m_initialised) setDefaults();
  // Without a loop every alias expands at most once; one more round than there are aliases means
  // the text keeps coming back to an alias.
  const int maxRounds = count() + 1;
  KsString result = text;
  for (int rounds = 0;; ++rounds) {
    const int colon = result.indexOf(u':');
    // Stops when there is no colon (-1) and when the name is a single letter, as with the drive in
    // "C:/x".
    if (colon < 2) break;
    const auto found = m_aliases->find(result.left(colon));
    if (found == m_aliases->end()) break;
    if (rounds == maxRounds) {
      KsDebug(0) << "KsAssignLib::expand - the alias loops, kept unexpanded: " << text;
      // With a -> "b:" and b -> "a:", the text "a:x" alternates between the two, so after count()
      // + 1 rounds the original text is kept.
      result = text;
      break;
    }
    const KsString& target = found->second;
    KsString expanded = target;
    if (!EndsWith(target, u":") && !EndsWith(target, u":/")) expanded.append(u'/');
    expanded.append(result.mid(colon + 1));
    result = expanded;
  }
  result.replace(u"\\", u"/");
  return withoutTrailingSlashes(result);
}

void KsAssignLib::setDefaults() {
  if (m_initialised) return;
  m_initialised = true;
  addAlias({u"home", applicationRootUrl()});
  const KsString programFolder = moduleDirectoryUrl();
  addAlias({u"bin", programFolder});
  addAlias({u"root", programFolder});
  addAlias({u"ksgui", u"dll:///theme/gui"});
}

void KsAssignLib::clear() {
  m_aliases.edit().clear();
  m_initialised = false;
}
