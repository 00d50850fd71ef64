/*
 * Serves "file" URLs by looking first in the base's stored entries and then on disk at the URL's
 * path. Bytes added for a URL therefore hide the file of the same path.
 */
#include "resource/KsResourceMappingFile.h"

#include "resource/KsFile.h"

namespace {

KsRttiObject* CreateMapping() { return new KsResourceMappingFile(); }

}  // namespace

const ClassRecord* KsResourceMappingFile::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsResourceMappingFile", ksTypeId("RMFE"), &CreateMapping,
                      KsResourceMapping::staticClassRecord(), sizeof(KsResourceMappingFile));
  return record;
}

const ClassRecord* KsResourceMappingFile::classRecord() const { return staticClassRecord(); }

bool KsResourceMappingFile::contains(const KsUrl& url) const {
  return KsResourceMapping::contains(url) || KsFile::exists(url.path());
}

KsByteArray KsResourceMappingFile::load(const KsUrl& url) const {
  if (KsResourceMapping::contains(url)) return entry(url);
  KsFile file(url.path());
  // A missing file, or a path that is a folder, fails to open here.
  if (!file.open(KsIODevice::ReadOnly)) return KsByteArray("", 0);
  const KsByteArray bytes = file.readAll();
  file.close();
  return bytes;
}
