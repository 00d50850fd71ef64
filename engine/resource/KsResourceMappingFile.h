#pragma once
// The "file" scheme: the file at the URL's path, read whole on each load and not kept.

#include "resource/KsResourceMapping.h"

class KsResourceMappingFile : public KsResourceMapping {
 public:
  static const ClassRecord* staticClassRecord();
  const ClassRecord* classRecord() const override;

  // True for stored bytes or when anything exists at the URL's path.
  bool contains(const KsUrl& url) const override;
  // Stored bytes, else the file's bytes; empty bytes when it cannot be opened.
  KsByteArray load(const KsUrl& url) const override;
};
