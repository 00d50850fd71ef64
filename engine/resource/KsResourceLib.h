#pragma once
// The resource library: one mapping per URL scheme ("dll" for compiled-in bundles, "file" for
// files), each owned here. One per process, made on first use; lives on the user-interface thread.
//
//   KsByteArray png = KsResourceLib::instance()->load(KsUrl("ksgui:icon.png"));

#include <map>

#include "core/KsByteArray.h"
#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsString.h"
#include "resource/KsResourceMapping.h"
#include "resource/KsUrl.h"

class KsResourceLib : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();
  // Null once the process has destroyed the library at exit.
  static KsResourceLib* instance();

  // Registers the "dll" and "file" mappings.
  KsResourceLib();
  ~KsResourceLib() override;
  const ClassRecord* classRecord() const override;

  // Makes a mapping through the record's factory and keeps it for the scheme. False when the scheme
  // has one already, or the record is null, makes no instance or is no KsResourceMapping.
  bool addMapping(const KsString& scheme, const ClassRecord* record);
  // Null for an unknown scheme.
  KsResourceMapping* mapping(const KsString& scheme) const;
  // The bytes that the mapping of the URL's scheme finds; empty bytes for an unknown scheme.
  KsByteArray load(const KsUrl& url) const;

 private:
  KsSharedHolder<std::map<KsString, KsResourceMapping*>> m_mappings;  // owned
};
