/*
 * Tests the token handoff between LresultFromObject and ObjectFromLresult through a stack object
 * that counts its references. The token table is process-wide and shared by every test, so each
 * test leaves no token waiting. A token left behind would hold a reference to a destroyed stack
 * object, which a later overflow would release. It would also change which token counts as oldest
 * in the overflow test.
 */
#include <gtest/gtest.h>

#include "com/ComRefCount.h"
#include "oleacc/LresultFromObject.h"
#include "oleacc/OleAcc.h"

namespace {

// An object that answers IUnknown and IOleWindow and counts its references; the test owns it.
class CountedWindow final : public IOleWindow {
 public:
  // Both IUnknown and IOleWindow return the same IOleWindow pointer with a new reference. Any
  // other iid nulls the out pointer and adds none.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IOleWindow) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IOleWindow*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_count.increment(); }
  ULONG Release() override { return m_count.decrement(); }
  HRESULT GetWindow(HWND* window) override {
    *window = nullptr;
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }

  ULONG references() const { return m_count.value(); }

 private:
  // Starts at 0, and reaching 0 deletes nothing. A count of 0 therefore means every reference
  // handed out has been given back.
  winport::ComRefCount m_count {0};
};

TEST(LresultFromObject, KeepsOneReferenceUnderAPositiveTokenThatIsClaimedOnce) {
  CountedWindow window;
  const LRESULT first = LresultFromObject(IID_IOleWindow, 0, &window);
  const LRESULT second = LresultFromObject(IID_IUnknown, 0, &window);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second);
  // Each token holds one reference from its QueryInterface, giving two.
  EXPECT_EQ(window.references(), 2u);

  IOleWindow* claimed = nullptr;
  EXPECT_EQ(ObjectFromLresult(first, IID_IOleWindow, 0, reinterpret_cast<void**>(&claimed)), S_OK);
  EXPECT_EQ(claimed, &window);
  EXPECT_EQ(window.references(), 2u) << "the kept reference is now the caller's";
  claimed->Release();

  // Set non-null first, so the check below shows that a failed claim clears the out pointer.
  void* again = &window;
  EXPECT_EQ(ObjectFromLresult(first, IID_IOleWindow, 0, &again), E_INVALIDARG) << "a token is used once";
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(ObjectFromLresult(second, IID_IOleWindow, 0, &again), S_OK);
  static_cast<IUnknown*>(again)->Release();
  EXPECT_EQ(window.references(), 0u);
}

TEST(LresultFromObject, RefusesNullObjectsAndMissingInterfacesWithNegativeResults) {
  CountedWindow window;
  EXPECT_EQ(LresultFromObject(IID_IOleWindow, 0, nullptr), static_cast<LRESULT>(E_INVALIDARG));
  // The failed QueryInterface adds no reference, so nothing is kept and the count stays 0.
  EXPECT_EQ(LresultFromObject(IID_IAccessible, 0, &window), static_cast<LRESULT>(E_NOINTERFACE));
  // Failure HRESULTs are negative and stay negative as LRESULT, so callers can tell them from
  // positive tokens.
  EXPECT_LT(LresultFromObject(IID_IAccessible, 0, &window), 0);
  EXPECT_EQ(window.references(), 0u);
}

TEST(LresultFromObject, AClaimForAnotherInterfaceFailsAndStillUsesTheTokenUp) {
  CountedWindow window;
  const LRESULT token = LresultFromObject(IID_IOleWindow, 0, &window);
  void* object = nullptr;
  // The kept reference is released even though the claim fails, so the count returns to 0 and the
  // token is gone.
  EXPECT_EQ(ObjectFromLresult(token, IID_IAccessible, 0, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(window.references(), 0u);
  EXPECT_EQ(ObjectFromLresult(token, IID_IOleWindow, 0, &object), E_INVALIDARG);
  EXPECT_EQ(ObjectFromLresult(token, IID_IOleWindow, 0, nullptr), E_INVALIDARG);
  // Tokens are always positive, so 0 and -4 never match a waiting token.
  EXPECT_EQ(ObjectFromLresult(0, IID_IOleWindow, 0, &object), E_INVALIDARG);
  EXPECT_EQ(ObjectFromLresult(-4, IID_IOleWindow, 0, &object), E_INVALIDARG);
}

// 1 + 16 tokens exceed the limit of 16 by one. The push of the 17th drops the first and releases
// its single reference, so oldest falls to 0 while others holds 16.
TEST(LresultFromObject, TheSeventeenthUnclaimedTokenReleasesTheOldest) {
  CountedWindow oldest;
  CountedWindow others;
  const LRESULT first = LresultFromObject(IID_IUnknown, 0, &oldest);
  LRESULT tokens[winport::kMaxUnclaimedTokens] = {};
  for (LRESULT& token : tokens) token = LresultFromObject(IID_IUnknown, 0, &others);
  EXPECT_EQ(oldest.references(), 0u);
  EXPECT_EQ(others.references(), static_cast<ULONG>(winport::kMaxUnclaimedTokens));
  void* object = nullptr;
  EXPECT_EQ(ObjectFromLresult(first, IID_IUnknown, 0, &object), E_INVALIDARG);
  for (LRESULT token : tokens) {
    ASSERT_EQ(ObjectFromLresult(token, IID_IUnknown, 0, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
  }
  EXPECT_EQ(others.references(), 0u);
}

}  // namespace
