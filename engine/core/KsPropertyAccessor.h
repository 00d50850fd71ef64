#pragma once
// A typed property's bridge between KsVariant and one class's own setter and getter. The accessor
// remembers the class that registered it and serves only objects of that class or its subclasses.

#include "core/ClassRecord.h"
#include "core/KsRttiObject.h"
#include "core/KsVariant.h"

class KsPropertyAccessor {
 public:
  KsPropertyAccessor(int tag, const ClassRecord* ownerClass) : m_tag(tag), m_ownerClass(ownerClass) {}
  KsPropertyAccessor(const KsPropertyAccessor&) = delete;
  KsPropertyAccessor& operator=(const KsPropertyAccessor&) = delete;
  virtual ~KsPropertyAccessor() = default;

  // Called only for objects that appliesTo() accepts.
  virtual void set(KsRttiObject* object, const KsVariant& value) const = 0;
  virtual KsVariant get(const KsRttiObject* object) const = 0;

  int tag() const { return m_tag; }
  const ClassRecord* ownerClass() const { return m_ownerClass; }
  bool appliesTo(const KsRttiObject* object) const { return object != nullptr && object->isKindOf(m_ownerClass); }

 private:
  int m_tag;
  const ClassRecord* m_ownerClass;
};

// A double-valued property: values are read with KsVariant::toDouble.
template <typename T>
class KsDoublePropertyAccessor final : public KsPropertyAccessor {
 public:
  static constexpr int kTag = 3;
  using Setter = void (T::*)(double);
  using Getter = double (T::*)() const;

  KsDoublePropertyAccessor(Setter setter, Getter getter)
      : KsPropertyAccessor(kTag, T::staticClassRecord()), m_setter(setter), m_getter(getter) {}

  void set(KsRttiObject* object, const KsVariant& value) const override {
    (static_cast<T*>(object)->*m_setter)(value.toDouble());
  }
  KsVariant get(const KsRttiObject* object) const override {
    return KsVariant((static_cast<const T*>(object)->*m_getter)());
  }

 private:
  Setter m_setter;
  Getter m_getter;
};

// An int-valued property: values are read with KsVariant::toInt.
template <typename T>
class KsIntPropertyAccessor final : public KsPropertyAccessor {
 public:
  static constexpr int kTag = 2;
  using Setter = void (T::*)(int);
  using Getter = int (T::*)() const;

  KsIntPropertyAccessor(Setter setter, Getter getter)
      : KsPropertyAccessor(kTag, T::staticClassRecord()), m_setter(setter), m_getter(getter) {}

  void set(KsRttiObject* object, const KsVariant& value) const override {
    (static_cast<T*>(object)->*m_setter)(value.toInt());
  }
  KsVariant get(const KsRttiObject* object) const override {
    return KsVariant((static_cast<const T*>(object)->*m_getter)());
  }

 private:
  Setter m_setter;
  Getter m_getter;
};
