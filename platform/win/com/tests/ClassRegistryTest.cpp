/*
 * Tests the class registry. RegisterComClass maps a programmatic name to a CLSID and a factory,
 * CLSIDFromProgID finds the name regardless of case, and CoCreateInstance calls the factory for
 * the requested interface. MakeObject counts its calls and always hands out the one shared g_made,
 * so the tests can check both that a creation happened and which object came back.
 */
#include <gtest/gtest.h>

#include "com/ClassRegistry.h"
#include "com/ComErrors.h"
#include "support/CountingDispatch.h"

namespace {

constexpr CLSID kClass {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
constexpr CLSID kUnknownClass {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
constexpr IID kUnansweredInterface {0x55555555, 0x6666, 0x7777, {8, 8, 8, 8, 8, 8, 8, 8}};

com_testing::CountingDispatch g_made;
int g_creations = 0;

HRESULT MakeObject(REFIID iid, void** object) {
  ++g_creations;
  // Each creation hands out a new reference to the same object.
  return g_made.QueryInterface(iid, object);
}

TEST(ClassRegistry, MakesRegisteredClassesByProgrammaticName) {
  winport::RegisterComClass(u"Test.Control", kClass, MakeObject);
  CLSID clsid {};
  // The name differs in case from the registered one, yet the lookup succeeds.
  ASSERT_EQ(CLSIDFromProgID(u"test.CONTROL", &clsid), S_OK);
  EXPECT_TRUE(clsid == kClass);

  const int before = g_creations;
  IDispatch* object = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
  EXPECT_EQ(object, &g_made);
  // This releases the reference CoCreateInstance handed out.
  object->Release();
  EXPECT_EQ(g_creations, before + 1);
}

TEST(ClassRegistry, ReportsUnknownNamesClassesInterfacesAndAggregation) {
  // The class is registered again so this test does not depend on the previous one having run.
  winport::RegisterComClass(u"Test.Control", kClass, MakeObject);
  CLSID clsid {};
  EXPECT_EQ(CLSIDFromProgID(u"Test.Missing", &clsid), CO_E_CLASSSTRING);
  // The out pointer starts non-null so the test can see that a failure nulls it.
  void* object = &clsid;
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  // A non-null outer unknown asks for aggregation, which is refused.
  EXPECT_EQ(CoCreateInstance(kClass, &g_made, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kUnansweredInterface, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

}  // namespace
