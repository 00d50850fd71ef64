/*
 * Tests DispatchArguments, which builds the DISPPARAMS for a late-bound call, and the
 * DispatchArgument and DispGetParam readers over it. Arguments are added first to last but stored
 * last first, so both readers reverse the index: DispatchArgument counts from 1 and DispGetParam
 * from 0. The tests also check that by-reference arguments point at the caller's own storage, and
 * that an object held by the list is released when the list goes out of scope.
 */
#include <gtest/gtest.h>

#include "com/DispatchArguments.h"
#include "support/CountingDispatch.h"

namespace {

TEST(DispatchArguments, KeepsArgumentsLastFirst) {
  winport::DispatchArguments arguments;
  arguments.addString(u"first");
  arguments.addLong(2);
  arguments.addBool(true);
  DISPPARAMS* params = arguments.params();
  ASSERT_EQ(params->cArgs, 3u);
  EXPECT_EQ(params->cNamedArgs, 0u);
  EXPECT_EQ(params->rgvarg[2].vt, VT_BSTR);  // the first argument is the last element
  EXPECT_EQ(params->rgvarg[1].lVal, 2);
  EXPECT_EQ(params->rgvarg[0].boolVal, VARIANT_TRUE);

  // DispatchArgument counts from 1 for the first argument: with three arguments, position 1 maps
  // to rgvarg[2] and position 3 to rgvarg[0].
  EXPECT_EQ(winport::BstrText(winport::DispatchArgument(*params, 1)->bstrVal), u"first");
  EXPECT_EQ(winport::DispatchArgument(*params, 2)->lVal, 2);
  EXPECT_EQ(winport::DispatchArgument(*params, 3)->vt, VT_BOOL);
  // Position 0 and any position past cArgs both give null rather than an element out of range.
  EXPECT_EQ(winport::DispatchArgument(*params, 0), nullptr);
  EXPECT_EQ(winport::DispatchArgument(*params, 4), nullptr);
}

TEST(DispatchArguments, HoldsObjectsAndPointsAtReferencedStorage) {
  com_testing::CountingDispatch object;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  {
    winport::DispatchArguments arguments;
    arguments.addDispatch(&object);
    arguments.addReference(VT_BOOL, &cancel);
    // addDispatch takes its own reference, so the count goes from the object's 1 to 2.
    EXPECT_EQ(object.references(), 2u);
    // Writing through this by-reference argument changes the caller's cancel variable, which
    // outlives the argument list.
    VARIANT* cancelArgument = winport::DispatchArgument(*arguments.params(), 2);
    ASSERT_EQ(cancelArgument->vt, VT_BOOL | VT_BYREF);
    *cancelArgument->pboolVal = VARIANT_TRUE;
  }
  EXPECT_EQ(cancel, VARIANT_TRUE);
  // The list gave up its reference when it left scope, leaving only the object's own count.
  EXPECT_EQ(object.references(), 1u);
}

TEST(DispatchArguments, NoArgumentsGiveAnEmptyList) {
  winport::DispatchArguments arguments;
  DISPPARAMS* params = arguments.params();
  EXPECT_EQ(params->cArgs, 0u);
  // With no arguments rgvarg is null, not an empty allocation.
  EXPECT_EQ(params->rgvarg, nullptr);
  EXPECT_EQ(winport::DispatchArgument(*params, 1), nullptr);
}

}  // namespace

namespace {

// Late-bound clients lay arguments out last first: position 0 is the highest index.
TEST(DispatchArguments, GetParamReadsByPositionFirstArgumentFirstAndConverts) {
  winport::DispatchArguments arguments;
  arguments.addLong(11);
  arguments.addBool(true);
  arguments.addString(u"three");
  VARIANT value;
  UINT argumentError = 99;
  // Position 0 is the first argument added (11), which is stored at rgvarg[2].
  EXPECT_EQ(DispGetParam(arguments.params(), 0, VT_I4, &value, &argumentError), S_OK);
  EXPECT_EQ(value.lVal, 11);
  EXPECT_EQ(DispGetParam(arguments.params(), 1, VT_I4, &value, &argumentError), S_OK);
  // The boolean true converts to -1 because VARIANT_TRUE has all bits set.
  EXPECT_EQ(value.lVal, -1);
  EXPECT_EQ(argumentError, 99u) << "untouched on success";
  EXPECT_EQ(DispGetParam(arguments.params(), 2, VT_I4, &value, &argumentError), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argumentError, 0u) << "the string sits at rgvarg[0]";
  EXPECT_EQ(DispGetParam(arguments.params(), 3, VT_I4, &value, &argumentError), DISP_E_PARAMNOTFOUND);
  // A null DISPPARAMS is treated as a call with no parameters.
  EXPECT_EQ(DispGetParam(nullptr, 0, VT_I4, &value, &argumentError), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(DispGetParam(arguments.params(), 0, VT_I4, nullptr, &argumentError), E_INVALIDARG);
}

}  // namespace
