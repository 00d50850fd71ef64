/*
 * Tests VariantInit, VariantClear and VariantChangeType. Clear frees what a variant owns (strings,
 * arrays, interface references) but never what a by-reference variant points at. ChangeType
 * converts to VT_I4, and its rounding, overflow and type-mismatch results are checked case by
 * case. Made gives an empty variant tagged with a type and leaves the payload to the caller;
 * Holding and HoldingReal fill it with 64-bit integer bits or with a double.
 */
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
  // Each variant gets its own reference, so the count is the object's own 1 plus 2.
  object.AddRef();
  VARIANT asUnknown = Made(VT_UNKNOWN);
  asUnknown.punkVal = &object;
  object.AddRef();
  ASSERT_EQ(object.references(), 3u);

  EXPECT_EQ(VariantClear(&asDispatch), S_OK);
  EXPECT_EQ(VariantClear(&asUnknown), S_OK);
  // Each clear released exactly one reference.
  EXPECT_EQ(object.references(), 1u);

  VARIANT nullObject = Made(VT_DISPATCH);
  nullObject.pdispVal = nullptr;
  // A null interface pointer still clears with S_OK.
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

  // Clearing a by-reference variant drops only the reference; what it points at stays with its
  // owner, which frees it at the end of the test.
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
  // An unknown type tag is refused, and the variant keeps its tag.
  VARIANT odd = Made(0x0FFE);
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(odd.vt, 0x0FFE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace

namespace {

struct ToLongCase {
  const char* what;
  VARIANT source;
  HRESULT expected;
  LONG value;
};

// The bits go into llVal, the widest integer member; on a little-endian target the smaller members
// read the low bytes of it.
VARIANT Holding(VARTYPE vt, LONGLONG bits) {
  VARIANT value = Made(vt);
  value.llVal = bits;
  return value;
}

VARIANT HoldingReal(double real) {
  VARIANT value = Made(VT_R8);
  value.dblVal = real;
  return value;
}

}  // namespace

TEST(Variant, ChangeTypeToLongConvertsIntegersBooleansAndRoundedRealsAndRefusesTheRest) {
  LONG referenced = -9;
  VARIANT byRef = Made(VT_I4 | VT_BYREF);
  byRef.plVal = &referenced;
  VARIANT inner = Holding(VT_I2, 12);
  VARIANT variantRef = Made(VT_VARIANT | VT_BYREF);
  variantRef.pvarVal = &inner;
  // A by-reference tag with a null pointer, as Made leaves it, is a mismatch rather than a read
  // through null.
  VARIANT nullRef = Made(VT_I4 | VT_BYREF);
  VARIANT text = Made(VT_BSTR);
  // VARIANT_TRUE converts to -1, and reals round half to even: 2.5 gives 2 and 3.5 gives 4. 2^32
  // as I8 and 2^31 as UI4 fall outside LONG's range and overflow; static_cast<WORD>(-3) is 0xFFFD,
  // which iVal reads back as -3.
  const ToLongCase cases[] = {
      {"I4", Holding(VT_I4, 7), S_OK, 7},
      {"UI1", Holding(VT_UI1, 200), S_OK, 200},
      {"I2 negative", Holding(VT_I2, static_cast<WORD>(-3)), S_OK, -3},
      {"BOOL true", Holding(VT_BOOL, static_cast<WORD>(VARIANT_TRUE)), S_OK, -1},
      {"EMPTY", Made(VT_EMPTY), S_OK, 0},
      {"R8 half to even", HoldingReal(2.5), S_OK, 2},
      {"R8 3.5", HoldingReal(3.5), S_OK, 4},
      {"I8 too large", Holding(VT_I8, 0x100000000LL), DISP_E_OVERFLOW, 0},
      {"UI4 too large", Holding(VT_UI4, 0x80000000LL), DISP_E_OVERFLOW, 0},
      {"R8 huge", HoldingReal(1e30), DISP_E_OVERFLOW, 0},
      {"by reference", byRef, S_OK, -9},
      {"variant by reference", variantRef, S_OK, 12},
      {"null reference", nullRef, DISP_E_TYPEMISMATCH, 0},
      {"NULL", Made(VT_NULL), DISP_E_TYPEMISMATCH, 0},
      {"BSTR", text, DISP_E_TYPEMISMATCH, 0},
      {"DISPATCH", Made(VT_DISPATCH), DISP_E_TYPEMISMATCH, 0},
  };
  for (const ToLongCase& c : cases) {
    // Every case starts from a target holding 55, so a failure can be seen to leave it unchanged.
    VARIANT target = Holding(VT_I4, 55);
    EXPECT_EQ(VariantChangeType(&target, &c.source, 0, VT_I4), c.expected) << c.what;
    if (c.expected == S_OK) {
      EXPECT_EQ(target.vt, VT_I4) << c.what;
      EXPECT_EQ(target.lVal, c.value) << c.what;
    } else {
      EXPECT_EQ(target.lVal, 55) << c.what << ": the target is left alone";
    }
  }
}

TEST(Variant, ChangeTypeConvertsInPlaceAndKnowsOnlyLongTargets) {
  VARIANT value = Holding(VT_UI2, 300);
  // Source and target may be the same variant: 300 as UI2 becomes 300 as I4 in place.
  EXPECT_EQ(VariantChangeType(&value, &value, 0, VT_I4), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 300);
  VARIANT target = Made(VT_EMPTY);
  // A BSTR target type is refused as a bad type, not as a mismatch.
  EXPECT_EQ(VariantChangeType(&target, &value, 0, VT_BSTR), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(nullptr, &value, 0, VT_I4), E_INVALIDARG);
}

// The old value of the target is freed: the sanitizer run would report the string.
TEST(Variant, ChangeTypeFreesWhatTheTargetHeld) {
  VARIANT target = Made(VT_BSTR);
  target.bstrVal = SysAllocString(u"old");
  VARIANT source = Holding(VT_I4, 4);
  EXPECT_EQ(VariantChangeType(&target, &source, 0, VT_I4), S_OK);
  EXPECT_EQ(target.lVal, 4);
}
