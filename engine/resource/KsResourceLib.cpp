/*
 * Keeps a map from URL scheme to a mapping object made from a class record, and hands each load to
 * the mapping that the URL's scheme names. The constructor fills the "dll" and "file" schemes, and
 * the destructor deletes every mapping held.
 */
#include "resource/KsResourceLib.h"

#include "core/KsSingleton.h"
#include "resource/KsResourceMappingDLL.h"
#include "resource/KsResourceMappingFile.h"

const ClassRecord* KsResourceLib::staticClassRecord() {
  // Unlike the mapping records, this record names no factory. It is built once, on the first call.
  static const ClassRecord* record = new ClassRecord("KsResourceLib", ksTypeId("RLIB"), nullptr,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsResourceLib));
  return record;
}

KsResourceLib* KsResourceLib::instance() { return KsSingleton<KsResourceLib>::instance(); }

KsResourceLib::KsResourceLib() {
  addMapping(u"dll", KsResourceMappingDLL::staticClassRecord());
  addMapping(u"file", KsResourceMappingFile::staticClassRecord());
}

KsResourceLib::~KsResourceLib() {
  for (const auto& entry : m_mappings.get()) delete entry.second;
}

const ClassRecord* KsResourceLib::classRecord() const { return staticClassRecord(); }

bool KsResourceLib::addMapping(const KsString& scheme, const ClassRecord* record) {
  // The null and duplicate checks come before create, so a refused scheme makes no instance and
  // the first mapping for a scheme stays.
  if (record == nullptr || m_mappings->count(scheme) != 0) return false;
  // Checking the ancestry first is what makes the static_cast below valid.
  if (!record->inherits(KsResourceMapping::staticClassRecord())) return false;
  auto* mapping = static_cast<KsResourceMapping*>(record->create());
  if (mapping == nullptr) return false;
  m_mappings.edit().emplace(scheme, mapping);
  return true;
}

KsResourceMapping* KsResourceLib::mapping(const KsString& scheme) const {
  const auto found = m_mappings->find(scheme);
  return found != m_mappings->end() ? found->second : nullptr;
}

KsByteArray KsResourceLib::load(const KsUrl& url) const {
  const KsResourceMapping* found = mapping(url.scheme());
  return found != nullptr ? found->load(url) : KsByteArray("", 0);
}
