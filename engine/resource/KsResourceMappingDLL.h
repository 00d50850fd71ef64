#pragma once
// The "dll" scheme: resources compiled into the program, registered as bundles.

#include "resource/KsResourceMapping.h"

class KsResourceMappingDLL : public KsResourceMapping {
 public:
  static const ClassRecord* staticClassRecord();
  const ClassRecord* classRecord() const override;
};
