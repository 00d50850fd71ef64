#pragma once
// The reference count of the host's components in tests.

#include <QAtomicInteger>

template <class Interface>
class TestRefCounted : public Interface {
 public:
  long addRef() override { return ++m_refs; }
  long release() override {
    const long left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  int reserved() override { return 0; }
  virtual ~TestRefCounted() = default;

 private:
  QAtomicInteger<long> m_refs { 0 };
};
