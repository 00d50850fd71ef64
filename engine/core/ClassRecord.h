#pragma once
// The engine's own type record: one per class, naming it, linking it to its base class, carrying a
// four-character type id, and making and freeing instances on the memory pool. Type tests and
// creation by record need no compiler type information.

#include "core/KsString.h"

class KsRttiObject;

// A four-character type id, first character in the most significant byte: ksTypeId("ITEM") is 0x4954454D.
constexpr int ksTypeId(const char (&code)[5]) {
  return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24) |
                          (static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16) |
                          (static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8) |
                          static_cast<unsigned>(static_cast<unsigned char>(code[3])));
}

class ClassRecord {
 public:
  using Factory = KsRttiObject* (*)();

  // A type id of 0 takes the next value of a process-wide counter (the first is 1).
  ClassRecord(const char* name, int typeId, Factory factory, const ClassRecord* base, int instanceSize);
  ClassRecord(const ClassRecord&) = delete;
  ClassRecord& operator=(const ClassRecord&) = delete;

  const KsString& name() const { return m_name; }
  const ClassRecord* base() const { return m_base; }
  int typeId() const { return m_typeId; }
  Factory factory() const { return m_factory; }
  int instanceSize() const { return m_instanceSize; }

  void* allocate() const;
  void deallocate(void* p) const;
  // A new instance from the factory; null for a class without one.
  KsRttiObject* create() const;
  // True when other is this record or one of its bases.
  bool inherits(const ClassRecord* other) const;

 private:
  KsString m_name;
  const ClassRecord* m_base;
  int m_typeId;
  Factory m_factory;
  int m_instanceSize;
};
