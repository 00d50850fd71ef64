#pragma once
// The process-wide index of class records, by name and by four-character id. Records register
// themselves when they are made; static registrations in the engine's headers make the records of
// the classes they declare before the entry function runs, so look-up by name works from the start.
// Used on the user-interface thread (and by static initialisers before it starts).

#include "core/ClassRecord.h"
#include "core/KsPoolAllocator.h"
#include "core/KsSharedHolder.h"
#include "core/KsSingleton.h"
#include "core/KsString.h"

class ClassRegistry {
 public:
  using NameMap = KsPoolMap<KsString, const ClassRecord*>;
  using IdMap = KsPoolMap<int, const ClassRecord*>;

  // Null after the registry has been destroyed at exit.
  static ClassRegistry* instance() { return KsSingleton<ClassRegistry>::instance(); }

  // Nothing when the name or the id is registered already.
  void registerClass(const ClassRecord* record, const KsString& name, int typeId);
  bool containsName(const KsString& name) const;
  const ClassRecord* findByName(const KsString& name) const;
  bool containsId(int typeId) const;
  const ClassRecord* findById(int typeId) const;

 private:
  KsSharedHolder<NameMap> m_byName;
  KsSharedHolder<IdMap> m_byId;
};

// The registration that every header declaring a registered class runs once per compilation unit:
// makes (and so registers) the class's record and its bases unless the name is known already.
template <typename T>
bool ksRegisterClass(const char* name) {
  ClassRegistry* registry = ClassRegistry::instance();
  if (registry == nullptr) return true;
  const KsString className(name);
  if (registry->containsName(className)) return true;
  const ClassRecord* record = T::staticClassRecord();
  registry->registerClass(record, className, record->typeId());
  return true;
}

// Placed after a class declaration in its header.
#define KS_REGISTER_CLASS(Class) \
  [[maybe_unused]] static const bool ks_classRegistered_##Class = ksRegisterClass<Class>(#Class);
