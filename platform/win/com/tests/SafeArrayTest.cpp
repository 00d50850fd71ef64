/*
 * Tests the SAFEARRAY functions: creation with bounds, element access checked against the lower
 * bound and count, locking through SafeArrayAccessData, and refusal of shapes and element types it
 * does not hold. Each test destroys every array it creates.
 */
#include <gtest/gtest.h>

#include "com/ComErrors.h"
#include "com/SafeArray.h"
#include "com/Variant.h"

namespace {

TEST(SafeArray, PutsAndGetsBytesWithinItsBounds) {
  // SAFEARRAYBOUND is element count then lower bound: three elements at indices 5 to 7.
  SAFEARRAYBOUND bound {3, 5};
  SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
  ASSERT_NE(array, nullptr);
  for (LONG i = 5; i < 8; ++i) {
    BYTE value = static_cast<BYTE>(0xF0 + i);
    EXPECT_EQ(SafeArrayPutElement(array, &i, &value), S_OK);
  }
  LONG lower = 0;
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
  EXPECT_EQ(lower, 5);
  EXPECT_EQ(upper, 7);
  // A one-dimensional array has no dimension 2.
  EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);

  LONG index = 6;
  BYTE got = 0;
  EXPECT_EQ(SafeArrayGetElement(array, &index, &got), S_OK);
  EXPECT_EQ(got, 0xF6);
  // 4 is just below the lower bound and 8 just past the upper bound.
  for (LONG outside : {4, 8}) {
    EXPECT_EQ(SafeArrayPutElement(array, &outside, &got), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetElement(array, &outside, &got), DISP_E_BADINDEX);
  }
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, ALockedArrayCannotBeDestroyed) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 4);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
  static_cast<BYTE*>(data)[3] = 42;
  // While data access is held the array stays alive, and the failed destroy frees nothing.
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
  // Unlocking is counted: a second unaccess with no lock left gives E_UNEXPECTED.
  EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
  LONG index = 3;
  BYTE got = 0;
  SafeArrayGetElement(array, &index, &got);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, RefusesWhatItCannotHold) {
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  // Two dimensions, BSTR elements and missing bounds are each refused with null.
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_BSTR, 1, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 1, nullptr), nullptr);

  SAFEARRAY* empty = SafeArrayCreateVector(VT_I4, 0, 0);
  ASSERT_NE(empty, nullptr);
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(empty, 1, &upper), S_OK);
  // An empty vector with lower bound 0 reports upper bound -1, the lower bound plus the count
  // minus one.
  EXPECT_EQ(upper, -1);
  LONG index = 0;
  LONG value = 0;
  EXPECT_EQ(SafeArrayPutElement(empty, &index, &value), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
  // Destroying a null array succeeds and does nothing.
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

}  // namespace
