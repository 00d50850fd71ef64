/*
 * Stores resource bytes in a map keyed by the URL's composed text, so two URLs that compose alike
 * share one entry. load defaults to entry, and subclasses override it.
 */
#include "resource/KsResourceMapping.h"

namespace {

KsRttiObject* CreateMapping() { return new KsResourceMapping(); }

}  // namespace

const ClassRecord* KsResourceMapping::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsResourceMapping", ksTypeId("RMNG"), &CreateMapping,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsResourceMapping));
  return record;
}

const ClassRecord* KsResourceMapping::classRecord() const { return staticClassRecord(); }

bool KsResourceMapping::contains(const KsUrl& url) const { return m_entries->count(url.toString()) != 0; }

KsByteArray KsResourceMapping::load(const KsUrl& url) const { return entry(url); }

bool KsResourceMapping::add(const KsUrl& url, const KsByteArray& bytes) {
  m_entries.edit()[url.toString()] = bytes;
  return true;
}

KsByteArray KsResourceMapping::entry(const KsUrl& url) const {
  const auto found = m_entries->find(url.toString());
  return found != m_entries->end() ? found->second : KsByteArray("", 0);
}
