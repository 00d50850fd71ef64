/*
 * Tests DispatchImpl, a base that answers QueryInterface for IUnknown, IDispatch and the interface
 * whose IID it gets as a template argument, and that deletes the object when its count reaches
 * zero. Object supplies only GetIDsOfNames and Invoke, and its destructor sets a flag so the test
 * can see when deletion happens.
 */
#include <gtest/gtest.h>

#include "com/DispatchImpl.h"

namespace {

constexpr IID kOwn {0x0A0B0C0D, 0x1111, 0x2222, {3, 3, 3, 3, 3, 3, 3, 3}};
constexpr IID kOther {0x0A0B0C0E, 0x1111, 0x2222, {3, 3, 3, 3, 3, 3, 3, 3}};

struct IOwn : IDispatch {};

class Object final : public winport::DispatchImpl<IOwn, &kOwn> {
 public:
  explicit Object(bool* gone) : m_gone(gone) {}
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

 private:
  // Private, so the object can only be deleted through its own Release.
  ~Object() override { *m_gone = true; }
  bool* m_gone;
};

TEST(DispatchImpl, AnswersItsInterfacesAndGoesWithItsLastReference) {
  bool gone = false;
  auto* object = new Object(&gone);
  void* found = nullptr;
  // Each successful query adds a reference, so after the loop the count is four: the initial one
  // plus three.
  for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &kOwn}) {
    ASSERT_EQ(object->QueryInterface(*iid, &found), S_OK);
    EXPECT_EQ(found, static_cast<IOwn*>(object));
  }
  EXPECT_EQ(object->QueryInterface(kOther, &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(object->QueryInterface(kOwn, nullptr), E_POINTER);
  UINT count = 9;
  // GetTypeInfoCount writes 0 to its output as well as returning E_NOTIMPL.
  EXPECT_EQ(object->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(count, 0u);
  for (int i = 0; i < 3; ++i) object->Release();
  EXPECT_FALSE(gone);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(gone);
}

}  // namespace
