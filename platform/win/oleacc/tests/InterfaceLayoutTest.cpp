// Clients reach these interfaces through their tables of function pointers, by slot number as
// Windows numbers them: the tests call chosen slots through the raw table.
#include <gtest/gtest.h>

#include "oleacc/OleAcc.h"

namespace {

// A distinct code for each method, so the returned value proves which slot ran. They are positive,
// so none of them can be mistaken for E_NOTIMPL.
constexpr HRESULT kParent = 0x100;
constexpr HRESULT kChildCount = 0x101;
constexpr HRESULT kLocation = 0x102;
constexpr HRESULT kPutValue = 0x103;
constexpr HRESULT kGetWindow = 0x104;
constexpr HRESULT kContextHelp = 0x105;
constexpr HRESULT kNext = 0x106;
constexpr HRESULT kClone = 0x107;

// One object implements all three interfaces, each base with its own table. AddRef and Release do
// nothing because the object lives on the test's stack.
class Answering final : public IAccessible, public IOleWindow, public IEnumVARIANT {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT get_accParent(IDispatch**) override { return kParent; }
  HRESULT get_accChildCount(LONG* count) override {
    *count = 3;
    return kChildCount;
  }
  HRESULT get_accChild(VARIANT, IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_accName(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_accValue(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_accDescription(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_accRole(VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_accState(VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_accHelp(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_accHelpTopic(BSTR*, VARIANT, LONG*) override { return E_NOTIMPL; }
  HRESULT get_accKeyboardShortcut(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_accFocus(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_accSelection(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_accDefaultAction(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT accSelect(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT accLocation(LONG* left, LONG*, LONG*, LONG*, VARIANT child) override {
    *left = child.lVal;
    return kLocation;
  }
  HRESULT accNavigate(LONG, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT accHitTest(LONG, LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT accDoDefaultAction(VARIANT) override { return E_NOTIMPL; }
  HRESULT put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT put_accValue(VARIANT, BSTR) override { return kPutValue; }
  HRESULT GetWindow(HWND*) override { return kGetWindow; }
  HRESULT ContextSensitiveHelp(BOOL) override { return kContextHelp; }
  HRESULT Next(ULONG, VARIANT*, ULONG*) override { return kNext; }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override { return E_NOTIMPL; }
  HRESULT Clone(IEnumVARIANT**) override { return kClone; }
};

// Reads the first pointer-sized word of the object as its table address and casts entry `slot`.
// Callers pass the interface pointer explicitly as the first argument, as a client calling through
// the raw table does.
template <typename Function>
Function Slot(void* object, int slot) {
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Function>(table[slot]);
}

// IUnknown's three slots and IDispatch's four fill slots 0 to 6. So get_accParent is slot 7 and
// get_accChildCount slot 8. Counting on in declaration order gives accLocation slot 22 and
// put_accValue slot 27, the last slot.
TEST(InterfaceLayout, IAccessibleSlotsFollowIDispatchsSevenInWindowsOrder) {
  Answering object;
  IAccessible* accessible = &object;
  IDispatch* parent = nullptr;
  EXPECT_EQ(Slot<HRESULT (*)(IAccessible*, IDispatch**)>(accessible, 7)(accessible, &parent), kParent);
  LONG count = 0;
  EXPECT_EQ(Slot<HRESULT (*)(IAccessible*, LONG*)>(accessible, 8)(accessible, &count), kChildCount);
  EXPECT_EQ(count, 3);
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = 2;
  LONG left = 0, top = 0, width = 0, height = 0;
  EXPECT_EQ((Slot<HRESULT (*)(IAccessible*, LONG*, LONG*, LONG*, LONG*, VARIANT)>(accessible, 22)(
                accessible, &left, &top, &width, &height, child)),
            kLocation);
  EXPECT_EQ(left, 2);
  EXPECT_EQ((Slot<HRESULT (*)(IAccessible*, VARIANT, BSTR)>(accessible, 27)(accessible, child, nullptr)), kPutValue);
}

TEST(InterfaceLayout, IOleWindowAndIEnumVariantSlotsFollowIUnknownsThree) {
  Answering object;
  // Converting to IOleWindow* moves to that base's part of the object, so Slot reads that base's
  // table.
  IOleWindow* window = &object;
  HWND handle = nullptr;
  EXPECT_EQ((Slot<HRESULT (*)(IOleWindow*, HWND*)>(window, 3)(window, &handle)), kGetWindow);
  EXPECT_EQ((Slot<HRESULT (*)(IOleWindow*, BOOL)>(window, 4)(window, TRUE)), kContextHelp);
  IEnumVARIANT* enumerator = &object;
  // IEnumVARIANT's Next, Skip, Reset and Clone follow IUnknown at slots 3 to 6; Clone is therefore
  // slot 6.
  EXPECT_EQ((Slot<HRESULT (*)(IEnumVARIANT*, ULONG, VARIANT*, ULONG*)>(enumerator, 3)(enumerator, 0, nullptr, nullptr)),
            kNext);
  EXPECT_EQ((Slot<HRESULT (*)(IEnumVARIANT*, IEnumVARIANT**)>(enumerator, 6)(enumerator, nullptr)), kClone);
}

}  // namespace
