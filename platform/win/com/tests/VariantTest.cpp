#include <gtest/gtest.h>

#include "com/ComErrors.h"
#include "com/Variant.h"
#include "support/CountingDispatch.h"

namespace {

VARIANT Made(VARTYPE vt) {
  VARIANT value;
  VariantInit(&value);
  value.vt = vt;
  return value;
}

TEST(Variant, InitMakesEmpty) {
  VARIANT value;
  value.vt = VT_I4;
  value.lVal = 7;
  VariantInit(&value);
  EXPECT_EQ(value.vt, VT_EMPTY);
}

// Leaks of the BSTR or the array would fail the sanitizer run.
TEST(Variant, ClearFreesOwnedStringsAndArrays) {
  VARIANT text = Made(VT_BSTR);
  text.bstrVal = SysAllocString(u"owned");
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(text.vt, VT_EMPTY);

  VARIANT bytes = Made(VT_ARRAY | VT_UI1);
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 16);
  EXPECT_EQ(VariantClear(&bytes), S_OK);
  EXPECT_EQ(bytes.vt, VT_EMPTY);
}

TEST(Variant, ClearReleasesInterfaceReferences) {
  com_testing::CountingDispatch object;
  VARIANT asDispatch = Made(VT_DISPATCH);
  asDispatch.pdispVal = &object;
  object.AddRef();
  VARIANT asUnknown = Made(VT_UNKNOWN);
  asUnknown.punkVal = &object;
  object.AddRef();
  ASSERT_EQ(object.references(), 3u);

  EXPECT_EQ(VariantClear(&asDispatch), S_OK);
  EXPECT_EQ(VariantClear(&asUnknown), S_OK);
  EXPECT_EQ(object.references(), 1u);

  VARIANT nullObject = Made(VT_DISPATCH);
  nullObject.pdispVal = nullptr;
  EXPECT_EQ(VariantClear(&nullObject), S_OK);
}

TEST(Variant, ClearNeverTouchesByReferenceTargets) {
  BSTR target = SysAllocString(u"kept");
  VARIANT reference = Made(VT_BSTR | VT_BYREF);
  reference.pbstrVal = &target;
  com_testing::CountingDispatch object;
  IDispatch* objectPointer = &object;
  VARIANT objectReference = Made(VT_DISPATCH | VT_BYREF);
  objectReference.ppdispVal = &objectPointer;
  VARIANT inner = Made(VT_BSTR);
  inner.bstrVal = SysAllocString(u"inner");
  VARIANT variantReference = Made(VT_VARIANT | VT_BYREF);
  variantReference.pvarVal = &inner;

  EXPECT_EQ(VariantClear(&reference), S_OK);
  EXPECT_EQ(VariantClear(&objectReference), S_OK);
  EXPECT_EQ(VariantClear(&variantReference), S_OK);

  EXPECT_EQ(winport::BstrText(target), u"kept");
  EXPECT_EQ(object.references(), 1u);
  EXPECT_EQ(inner.vt, VT_BSTR);
  EXPECT_EQ(winport::BstrText(inner.bstrVal), u"inner");
  SysFreeString(target);
  VariantClear(&inner);
}

TEST(Variant, ClearRefusesUnknownTypesAndNull) {
  VARIANT odd = Made(0x0FFE);
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(odd.vt, 0x0FFE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace
