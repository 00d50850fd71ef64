#pragma once
// The resources of one URL scheme: bytes stored under the composed URL text. The base keeps only
// what was added; subclasses may find more. Made through its class record by the resource library,
// which owns it; lives on the user-interface thread.

#include <map>

#include "core/KsByteArray.h"
#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsString.h"
#include "resource/KsUrl.h"

class KsResourceMapping : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  // The order of the virtual operations below is part of the interface.
  const ClassRecord* classRecord() const override;
  ~KsResourceMapping() override = default;
  virtual bool contains(const KsUrl& url) const;
  // The resource's bytes; empty bytes when there is none.
  virtual KsByteArray load(const KsUrl& url) const;
  // Stores the bytes under the URL, replacing what was stored there.
  virtual bool add(const KsUrl& url, const KsByteArray& bytes);
  // What was stored under the URL; empty bytes when nothing was.
  virtual KsByteArray entry(const KsUrl& url) const;
  // Kept for the interface's slot order; what it stands for is unknown, and it answers false.
  virtual bool reserved() const { return false; }

 private:
  KsSharedHolder<std::map<KsString, KsByteArray>> m_entries;
};
