// The bridge as a screen reader meets it: WM_GETOBJECT on a real engine window, the object claimed
// with ObjectFromLresult, then calls through the IAccessible table and late-bound Invoke.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accessibility/KsAccessibleBridge.h"
#include "accessibility/KsAccessibleFactories.h"
#include "accessibility/KsChildIdEnumerator.h"
#include "atl/ComPtr.h"
#include "com/DispatchArguments.h"
#include "oleacc/LresultFromObject.h"
#include "support/AccessibleWindow.h"
#include "user/User.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsMessageBox.h"

using accessibility_testing::AccessibleWindow;
using accessibility_testing::kItemLeft;
using accessibility_testing::kItemTop;
using accessibility_testing::kWindowHeight;
using accessibility_testing::kWindowWidth;

namespace {

// Builds a child id the way IAccessible takes it, as a VT_I4 variant. CHILDID_SELF (0) means the
// object itself, and 1..childCount means a child.
VARIANT Id(LONG id) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = id;
  return value;
}

// Passed by value to each call that asks about the object itself rather than one of its children.
const VARIANT kSelf = Id(CHILDID_SELF);

// The object a window hands out for the object id, as a client claims it.
CComPtr<IAccessible> FromWindow(HWND window, LPARAM objectId = OBJID_CLIENT) {
  // Stays null when the window answers the message with zero, so callers can test the pointer
  // instead of the message result.
  CComPtr<IAccessible> accessible;
  const LRESULT token = SendMessageW(window, WM_GETOBJECT, 0, objectId);
  // A positive result is a token that must be claimed once through ObjectFromLresult to turn it
  // into a reference.
  if (token > 0) {
    EXPECT_EQ(ObjectFromLresult(token, IID_IAccessible, 0, reinterpret_cast<void**>(&accessible)), S_OK);
  }
  return accessible;
}

// Takes the dispatch reference out of a variant.
CComPtr<IAccessible> Taken(VARIANT* value) {
  CComPtr<IAccessible> accessible;
  // A VT_I4 child id, or an empty variant, yields a null pointer, which lets loops end on the
  // first step that returns no object.
  if (value->vt == VT_DISPATCH && value->pdispVal != nullptr) {
    value->pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&accessible));
  }
  // Clearing drops the variant's own reference, so whether or not the query worked, the returned
  // pointer holds the only reference this helper keeps.
  VariantClear(value);
  return accessible;
}

// Takes over the out reference from get_accChild or get_accParent and releases it after the query,
// so nothing leaks when the query fails.
CComPtr<IAccessible> Taken(IDispatch* object) {
  CComPtr<IAccessible> accessible;
  if (object != nullptr) {
    object->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&accessible));
    object->Release();
  }
  return accessible;
}

// Ignores the HRESULT: a failed call leaves the BSTR null and yields empty text, which the test at
// the end relies on.
std::u16string Name(IAccessible* accessible, LONG child = CHILDID_SELF) {
  BSTR name = nullptr;
  accessible->get_accName(Id(child), &name);
  std::u16string text = winport::BstrText(name);
  SysFreeString(name);
  return text;
}

// Gives -1 for any role that is not VT_I4, such as the empty variant a role of 0 produces.
LONG Role(IAccessible* accessible, LONG child = CHILDID_SELF) {
  VARIANT role;
  accessible->get_accRole(Id(child), &role);
  return role.vt == VT_I4 ? role.lVal : -1;
}

// The -1 stays when the call returns without writing the count.
LONG ChildCount(IAccessible* accessible) {
  LONG count = -1;
  accessible->get_accChildCount(&count);
  return count;
}

// Gives equality and stream output so that a failing expectation prints all four numbers.
struct Box {
  LONG left;
  LONG top;
  LONG width;
  LONG height;
  bool operator==(const Box& other) const {
    return left == other.left && top == other.top && width == other.width && height == other.height;
  }
  friend std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.left << ", " << box.top << ", " << box.width << ", " << box.height << ")";
  }
};

// The -1 sentinels survive only if accLocation writes nothing, so a null rectangle (all zeros) can
// be told apart from a failed call.
Box Location(IAccessible* accessible, LONG child = CHILDID_SELF) {
  Box box {-1, -1, -1, -1};
  accessible->accLocation(&box.left, &box.top, &box.width, &box.height, Id(child));
  return box;
}

// Fails the test unless navigation gives S_OK. An end given as a child id rather than an object
// still comes back as a null pointer.
CComPtr<IAccessible> Navigate(IAccessible* accessible, LONG direction, LONG start = CHILDID_SELF) {
  VARIANT end;
  EXPECT_EQ(accessible->accNavigate(direction, Id(start), &end), S_OK) << "direction " << direction;
  return Taken(&end);
}

// A late-bound call: arguments are given first first and laid out last first, as clients do.
struct LateCall {
  // A dispatch id, either from GetIDsOfNames or known in advance.
  DISPID id;
  // DISPATCH_* flags. The bridge checks them against whether the member is a property or a method.
  WORD flags;
  // Fills the argument list in call order. A null function means no arguments at all.
  std::function<void(winport::DispatchArguments&)> arguments;
};

// Passes IID_NULL and no EXCEPINFO. When the caller has no interest in the argument-error index, a
// local slot still receives it.
HRESULT Invoke(IDispatch* object, const LateCall& call, VARIANT* result, UINT* argumentError = nullptr) {
  winport::DispatchArguments arguments;
  if (call.arguments) call.arguments(arguments);
  UINT error = 0;
  return object->Invoke(call.id, IID_NULL, LOCALE_USER_DEFAULT, call.flags, arguments.params(), result, nullptr,
                        argumentError != nullptr ? argumentError : &error);
}

// Gives these tests the fixture's window with its OK, Cancel and progress items.
class KsAccessibleBridgeTest : public AccessibleWindow {};

// An object with three children that have no interfaces of their own: their state says which are
// selected, and its role is whatever the test asks.
class SelectingAccessible final : public KsAccessibleInterface {
 public:
  // Binds the interface to any engine object. The role and the selected child ids are fixed for
  // the object's life.
  SelectingAccessible(KsRttiObject* object, int role, std::vector<int> selected)
      : KsAccessibleInterface(object), m_role(role), m_selected(std::move(selected)) {}

  int childCount() const override { return 3; }
  int indexOfChild(const KsAccessibleInterface*) const override { return -1; }
  int relationTo(int, const KsAccessibleInterface*, int) const override { return 0; }
  int childAt(int, int) const override { return -1; }
  // Returns the child id itself without setting a target, so the bridge has no interface to wrap
  // and must report a plain id.
  int navigate(int relation, int entry, std::unique_ptr<KsAccessibleInterface>*) const override {
    return relation == Child && entry >= 1 && entry <= 3 ? entry : -1;
  }
  KsString text(int, int) const override { return KsString(); }
  KsRect rect(int) const override { return KsRect(); }
  int role(int) const override { return m_role; }
  // Only children listed in the selection report Selected. The object itself (child 0) reports 0
  // unless 0 is listed.
  int state(int child) const override {
    for (int id : m_selected) {
      if (id == child) return Selected;
    }
    return 0;
  }
  KsString actionText(int, int, int) const override { return KsString(); }
  bool doAction(int, int, const KsVariant&) override { return false; }

 private:
  int m_role;
  std::vector<int> m_selected;
};

}  // namespace

TEST_F(KsAccessibleBridgeTest, AClientGetsTheFrameWindowThroughWmGetObject) {
  // The frame is the window's client object, as a screen reader first meets it.
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  ASSERT_NE(frame.p, nullptr);
  EXPECT_EQ(Name(frame), u"Veyo Setup");
  EXPECT_EQ(Role(frame), 10);
  // Four children: OK, Cancel and the two unnamed items that the walk below lists.
  EXPECT_EQ(ChildCount(frame), 4);
  // The frame sits inside the window, 10 smaller in each dimension than the window itself.
  EXPECT_EQ(Location(frame), (Box {kItemLeft, kItemTop, kWindowWidth - 10, kWindowHeight - 10}));

  // The object id is read as a 32-bit LONG: 0xFFFFFFFC is OBJID_CLIENT too.
  EXPECT_NE(FromWindow(window->winId(), static_cast<LPARAM>(0xFFFFFFFCu)).p, nullptr);
  EXPECT_EQ(SendMessageW(window->winId(), WM_GETOBJECT, 0, OBJID_WINDOW), 0) << "other ids fall to the default";

  // The same object also answers IOleWindow. A query back through it must give the very same
  // IAccessible pointer, as COM identity requires.
  CComPtr<IOleWindow> oleWindow;
  ASSERT_EQ(frame->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow)), S_OK);
  HWND handle = nullptr;
  EXPECT_EQ(oleWindow->GetWindow(&handle), S_OK);
  EXPECT_EQ(handle, window->winId());
  EXPECT_EQ(oleWindow->ContextSensitiveHelp(TRUE), S_OK);
  CComPtr<IAccessible> back;
  EXPECT_EQ(oleWindow->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_EQ(back.p, frame.p);
  // The pointer starts out non-null so that the test can see the failed query clear it.
  void* none = &handle;
  EXPECT_EQ(frame->QueryInterface(IID_IEnumVARIANT, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST_F(KsAccessibleBridgeTest, LocationsFollowTheWindowOnTheScreen) {
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  // Child 1 (OK) lies 20 right and 20 down from the frame's corner and measures 80 by 30.
  EXPECT_EQ(Location(frame, 1), (Box {kItemLeft + 20, kItemTop + 20, 80, 30}));
  // Worked numbers: with the window moved to (300, 50), the frame is at (305, 55) and OK is at
  // (325, 75). Locations are read from the screen at call time, not cached.
  window->setGeometry(300, 50, kWindowWidth, kWindowHeight);
  drain();
  RECT placed {};
  GetWindowRect(window->winId(), &placed);
  ASSERT_EQ(placed.left, 300);
  EXPECT_EQ(Location(frame, 1), (Box {305 + 20, 55 + 20, 80, 30}));
  EXPECT_EQ(Location(frame), (Box {305, 55, kWindowWidth - 10, kWindowHeight - 10}));
  // Hidden items leave the child list, so child ids shift and Cancel becomes the first child.
  ok->hide();
  const CComPtr<IAccessible> button = Navigate(frame, NAVDIR_FIRSTCHILD);
  ASSERT_NE(button.p, nullptr);
  EXPECT_EQ(Name(button), u"Cancel") << "the hidden button is no longer listed";
  ok->show();
  IDispatch* shown = nullptr;
  // This bridge was made while OK was visible. Hiding OK afterwards turns its location into the
  // null rectangle instead of an error.
  ASSERT_EQ(frame->get_accChild(Id(1), &shown), S_OK);
  const CComPtr<IAccessible> first = Taken(shown);
  ok->hide();
  EXPECT_EQ(Location(first), (Box {0, 0, 0, 0})) << "a hidden item has no place";
}

TEST_F(KsAccessibleBridgeTest, AWalkNamesEveryChildAndClimbsToTheApplication) {
  // The window takes the box as a child item, so the box joins the frame's children after the
  // existing four.
  auto* box = new KsMessageBox(window);
  box->contentTextItem()->setText(KsString(u"Remove Veyo?"));
  box->show();
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  std::vector<std::u16string> names;
  std::vector<LONG> roles;
  // Walks siblings with NAVDIR_NEXT from each child itself. The walk stops at the first step that
  // does not give S_OK or that yields no object.
  for (CComPtr<IAccessible> child = Navigate(frame, NAVDIR_FIRSTCHILD); child.p != nullptr;) {
    names.push_back(Name(child));
    roles.push_back(Role(child));
    VARIANT next;
    const HRESULT hr = child->accNavigate(NAVDIR_NEXT, kSelf, &next);
    child = hr == S_OK ? Taken(&next) : CComPtr<IAccessible>();
    // Caps the walk so that a navigation cycle fails the test instead of looping forever.
    ASSERT_LE(names.size(), 5u);
  }
  // The message box comes last, named after its content text as its accessible constructor
  // arranges.
  EXPECT_EQ(names, (std::vector<std::u16string> {u"OK", u"Cancel", u"", u"", u"Remove Veyo?"}));
  EXPECT_EQ(roles, (std::vector<LONG> {43, 43, 10, 10, 18}));

  const CComPtr<IAccessible> dialog = Navigate(frame, NAVDIR_LASTCHILD);
  const CComPtr<IAccessible> again = Navigate(frame, NAVDIR_LASTCHILD);
  EXPECT_NE(dialog.p, again.p) << "every navigation makes a new bridge";
  // The box's children are its OK, Cancel and close buttons, in that fixed order.
  ASSERT_EQ(ChildCount(dialog), 3);
  EXPECT_EQ(Name(dialog, 1), u"OK") << "a child id answers for that child";
  EXPECT_EQ(Name(dialog, 2), u"Cancle") << "the message box's own spelling";
  VARIANT previous;
  // Nothing precedes the first child: S_FALSE, with the end left empty.
  EXPECT_EQ(Navigate(frame, NAVDIR_FIRSTCHILD)->accNavigate(NAVDIR_PREVIOUS, kSelf, &previous), S_FALSE);
  EXPECT_EQ(previous.vt, VT_EMPTY);
  // Navigation can start from a child id: next after child 1 is child 2.
  EXPECT_EQ(Name(Navigate(frame, NAVDIR_NEXT, 1)), u"Cancel") << "from a child id";

  // Up from the window item: the content layer, the full-content layer, then the application.
  CComPtr<IAccessible> climbing = frame;
  // Each step replaces the current object with its parent, taking over the parent reference.
  for (int level = 0; level < 3; ++level) {
    IDispatch* parent = nullptr;
    ASSERT_EQ(climbing->get_accParent(&parent), S_OK) << "level " << level;
    climbing = Taken(parent);
  }
  // The top of the tree is the application object, which has the window as its only child.
  EXPECT_EQ(Role(climbing), 14);
  EXPECT_EQ(Name(climbing), u"Veyo Setup") << "named after the active window";
  EXPECT_EQ(ChildCount(climbing), 1);
  EXPECT_EQ(Name(climbing, 1), u"Veyo Setup");
  // The out pointer is set non-null first so that the test sees the top of the tree clear it along
  // with S_FALSE.
  IDispatch* none = frame.p;
  EXPECT_EQ(climbing->get_accParent(&none), S_FALSE);
  EXPECT_EQ(none, nullptr);
  HWND handle = nullptr;
  CComPtr<IOleWindow> rootWindow;
  ASSERT_EQ(climbing->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&rootWindow)), S_OK);
  EXPECT_EQ(rootWindow->GetWindow(&handle), E_FAIL) << "the application has no window of its own";
}

// Directional navigation uses the siblings' geometry rather than their order in the list.
TEST_F(KsAccessibleBridgeTest, SiblingsOfKnownGeometryNavigateByDirectionAndHitTestsFindThem) {
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  const CComPtr<IAccessible> first = Navigate(frame, NAVDIR_FIRSTCHILD);
  EXPECT_EQ(Name(Navigate(first, NAVDIR_RIGHT)), u"Cancel");
  EXPECT_EQ(Name(Navigate(Navigate(first, NAVDIR_RIGHT), NAVDIR_LEFT)), u"OK");
  // Below OK lies one of the two unnamed items that the walk listed.
  EXPECT_EQ(Role(Navigate(first, NAVDIR_DOWN)), 10);
  VARIANT end;
  // Nothing lies above OK, so the result is S_FALSE with an empty end.
  EXPECT_EQ(first->accNavigate(NAVDIR_UP, kSelf, &end), S_FALSE);
  EXPECT_EQ(end.vt, VT_EMPTY);
  // An unknown direction is reported as "nothing there" (S_FALSE) rather than as a bad argument.
  EXPECT_EQ(first->accNavigate(99, kSelf, &end), S_FALSE);

  VARIANT hit;
  // Worked numbers: OK spans x from +20 to +100, so +130 lies to its right, over Cancel.
  ASSERT_EQ(frame->accHitTest(kItemLeft + 130, kItemTop + 30, &hit), S_OK);
  EXPECT_EQ(Name(Taken(&hit)), u"Cancel");
  // A point inside the frame but over no child gives the frame itself as CHILDID_SELF, not an
  // object.
  ASSERT_EQ(frame->accHitTest(kItemLeft + 300, kItemTop + 250, &hit), S_OK);
  EXPECT_EQ(hit.vt, VT_I4);
  EXPECT_EQ(hit.lVal, CHILDID_SELF);
  // A point outside the frame entirely gives S_FALSE and an empty result.
  EXPECT_EQ(frame->accHitTest(10, 10, &hit), S_FALSE);
  EXPECT_EQ(hit.vt, VT_EMPTY);
}

TEST_F(KsAccessibleBridgeTest, TheDefaultActionFocusesAButtonWhichThenIsTheFocus) {
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  BSTR action = nullptr;
  EXPECT_EQ(frame->get_accDefaultAction(Id(2), &action), S_FALSE) << "actions are named for the object only";
  EXPECT_EQ(frame->accDoDefaultAction(Id(2)), S_FALSE) << "and done for it only";
  // Cancel, reached as the child after child id 1.
  const CComPtr<IAccessible> second = Navigate(frame, NAVDIR_NEXT, 1);
  ASSERT_EQ(second->get_accDefaultAction(kSelf, &action), S_OK);
  EXPECT_EQ(winport::BstrText(action), u"SetFocus");
  SysFreeString(action);
  // The default action moves keyboard focus to the item behind the bridge.
  EXPECT_EQ(second->accDoDefaultAction(kSelf), S_OK);
  EXPECT_TRUE(cancel->hasFocus());
  VARIANT state;
  ASSERT_EQ(second->get_accState(kSelf, &state), S_OK);
  EXPECT_EQ(state.lVal, 0x4 | 0x100000);

  VARIANT focus;
  // The frame reports its focused child as an object.
  ASSERT_EQ(frame->get_accFocus(&focus), S_OK);
  EXPECT_EQ(Name(Taken(&focus)), u"Cancel");
  ASSERT_EQ(second->get_accFocus(&focus), S_OK);
  EXPECT_EQ(focus.vt, VT_I4) << "the object itself is CHILDID_SELF";
  EXPECT_EQ(focus.lVal, CHILDID_SELF);
  const CComPtr<IAccessible> bar = Navigate(second, NAVDIR_DOWN);
  // The item below Cancel neither has the focus nor contains it.
  EXPECT_EQ(bar->get_accFocus(&focus), S_FALSE);
  EXPECT_EQ(focus.vt, VT_EMPTY);

  // SELFLAG_TAKEFOCUS moves focus without any default action being run.
  EXPECT_EQ(Navigate(frame, NAVDIR_FIRSTCHILD)->accSelect(SELFLAG_TAKEFOCUS, kSelf), S_OK);
  EXPECT_TRUE(ok->hasFocus());
  EXPECT_EQ(bar->accSelect(SELFLAG_TAKESELECTION, kSelf), S_FALSE) << "no selection to take";
  VARIANT selection;
  // None of the frame's children is selected, so the selection is S_FALSE and empty.
  EXPECT_EQ(frame->get_accSelection(&selection), S_FALSE);
  EXPECT_EQ(selection.vt, VT_EMPTY);
}

TEST_F(KsAccessibleBridgeTest, TextsComeAsBstrsOfTheirOwnLengthAndEmptyOnesAsNothing) {
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  BSTR text = nullptr;
  // Child 1 is "OK": two characters, with the terminator that a BSTR still carries stored after
  // them.
  ASSERT_EQ(frame->get_accName(Id(1), &text), S_OK);
  EXPECT_EQ(SysStringLen(text), 2u) << "no terminator counted";
  EXPECT_EQ(text[2], u'\0');
  SysFreeString(text);
  // A tooltip on child 3 becomes its description, with non-ASCII text passing through unchanged.
  progress->setToolTip(KsString(u"进度"));
  ASSERT_EQ(frame->get_accDescription(Id(3), &text), S_OK);
  EXPECT_EQ(winport::BstrText(text), u"进度");
  SysFreeString(text);
  // A live BSTR goes in to show that a call with nothing to say sets the out pointer to null. The
  // bridge does not free the old value, so the test frees its own copy.
  text = SysAllocString(u"stale");
  BSTR stale = text;
  EXPECT_EQ(frame->get_accHelp(Id(3), &text), S_FALSE);
  EXPECT_EQ(text, nullptr);
  SysFreeString(stale);
  EXPECT_EQ(frame->get_accKeyboardShortcut(kSelf, &text), S_FALSE);
  EXPECT_EQ(frame->get_accValue(kSelf, &text), S_FALSE) << "no value at all";
  EXPECT_EQ(text, nullptr);
  // Preset so that the test sees the topic reset to 0 while the call reports the member as
  // missing.
  LONG topic = 7;
  EXPECT_EQ(frame->get_accHelpTopic(&text, kSelf, &topic), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(topic, 0);
  // No text can be written back: both puts are refused as missing members.
  EXPECT_EQ(frame->put_accName(kSelf, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(frame->put_accValue(kSelf, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST_F(KsAccessibleBridgeTest, LateBoundClientsCallByNameAndDispid) {
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  LPOLESTR name = const_cast<LPOLESTR>(u"accName");
  DISPID id = 0;
  // The name lookup is case-sensitive, and a failed lookup still writes DISPID_UNKNOWN.
  EXPECT_EQ(frame->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, -5003);
  LPOLESTR capital = const_cast<LPOLESTR>(u"AccName");
  EXPECT_EQ(frame->GetIDsOfNames(IID_NULL, &capital, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  LPOLESTR location = const_cast<LPOLESTR>(u"accLocation");
  EXPECT_EQ(frame->GetIDsOfNames(IID_NULL, &location, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, -5015);

  VARIANT result;
  // Reads the name of child 2, with the child id as the only argument.
  ASSERT_EQ(Invoke(frame, {-5003, DISPATCH_PROPERTYGET, [](auto& a) { a.addLong(2); }}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(winport::BstrText(result.bstrVal), u"Cancel");
  VariantClear(&result);
  // A combined property-and-method flag is accepted for a property read.
  ASSERT_EQ(Invoke(frame, {-5003, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr}, &result), S_OK);
  EXPECT_EQ(winport::BstrText(result.bstrVal), u"Veyo Setup") << "a missing child id means self";
  VariantClear(&result);
  // The child count takes no arguments and comes back as VT_I4.
  ASSERT_EQ(Invoke(frame, {-5001, DISPATCH_PROPERTYGET, nullptr}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 4);
  // The role of child 1, the same number that Role() gave for the buttons in the walk.
  ASSERT_EQ(Invoke(frame, {-5006, DISPATCH_PROPERTYGET, [](auto& a) { a.addLong(1); }}, &result), S_OK);
  EXPECT_EQ(result.lVal, 43);

  // accLocation(left, top, width, height, child): four LONGs by reference, then the child.
  LONG box[4] = {};
  // The height goes by reference as a VARIANT rather than a LONG. The bridge must write VT_I4 into
  // it instead of requiring a typed reference.
  VARIANT heightHolder;
  VariantInit(&heightHolder);
  // Arguments are given left, top, width, height, then the child. DispatchArguments stores them
  // last first, as IDispatch expects.
  const LateCall locate {-5015, DISPATCH_METHOD, [&box, &heightHolder](winport::DispatchArguments& a) {
                           a.addReference(VT_I4, &box[0]);
                           a.addReference(VT_I4, &box[1]);
                           a.addReference(VT_I4, &box[2]);
                           a.addReference(VT_VARIANT, &heightHolder);
                           a.addLong(1);
                         }};
  // accLocation returns its results through the references, so no result variant is passed.
  ASSERT_EQ(Invoke(frame, locate, nullptr), S_OK);
  EXPECT_EQ(box[0], kItemLeft + 20);
  EXPECT_EQ(box[1], kItemTop + 20);
  EXPECT_EQ(box[2], 80);
  EXPECT_EQ(heightHolder.vt, VT_I4);
  EXPECT_EQ(heightHolder.lVal, 30);

  // With only the direction given, navigation starts from the object itself.
  ASSERT_EQ(Invoke(frame, {-5016, DISPATCH_METHOD, [](auto& a) { a.addLong(NAVDIR_FIRSTCHILD); }}, &result), S_OK);
  EXPECT_EQ(Name(Taken(&result)), u"OK");
  ASSERT_EQ(Invoke(frame, {-5016, DISPATCH_METHOD,
                           [](auto& a) {
                             a.addLong(NAVDIR_NEXT);
                             a.addLong(1);
                           }},
                   &result),
            S_OK);
  EXPECT_EQ(Name(Taken(&result)), u"Cancel") << "arguments in COM order: the direction first";
  // Worked numbers: (+25, +25) falls inside OK's span of +20 to +100 across and +20 to +50 down.
  ASSERT_EQ(Invoke(frame, {-5017, DISPATCH_METHOD,
                           [](auto& a) {
                             a.addLong(kItemLeft + 25);
                             a.addLong(kItemTop + 25);
                           }},
                   &result),
            S_OK);
  EXPECT_EQ(Name(Taken(&result)), u"OK");
  // The default action on the frame itself, with the child id left out.
  ASSERT_EQ(Invoke(frame, {-5018, DISPATCH_METHOD, nullptr}, nullptr), S_OK);
  ASSERT_EQ(Invoke(frame, {-5002, DISPATCH_PROPERTYGET, [](auto& a) { a.addLong(2); }}, &result), S_OK);
  EXPECT_EQ(Name(Taken(&result)), u"Cancel");
  ASSERT_EQ(Invoke(frame, {-5000, DISPATCH_PROPERTYGET, nullptr}, &result), S_OK);
  EXPECT_EQ(Role(Taken(&result)), 10) << "the content layer";
}

// Calls that a careless or hostile client makes: each is refused with its own error.
TEST_F(KsAccessibleBridgeTest, BadArgumentsAreRefused) {
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  // Each case is one Invoke with its expected HRESULT.
  struct Case {
    const char* what;
    LateCall call;
    // Whether a result variant is passed. Getters refuse a null result with E_INVALIDARG.
    bool withResult;
    HRESULT expected;
    // The argument-error index the bridge must report. It is checked only for type mismatches and
    // counts positions in the last-first layout.
    UINT argumentError;
  };
  const auto none = [](winport::DispatchArguments&) {};
  const Case cases[] = {
      {"unknown dispid", {-4999, DISPATCH_PROPERTYGET, none}, true, DISP_E_MEMBERNOTFOUND, 0},
      {"unknown low dispid", {-5019, DISPATCH_METHOD, none}, true, DISP_E_MEMBERNOTFOUND, 0},
      {"property called as a method", {-5003, DISPATCH_METHOD, none}, true, DISP_E_MEMBERNOTFOUND, 0},
      {"method read as a property", {-5018, DISPATCH_PROPERTYGET, none}, true, DISP_E_MEMBERNOTFOUND, 0},
      {"put of a read-only property", {-5006, DISPATCH_PROPERTYPUT, [](auto& a) { a.addLong(1); }}, false,
       DISP_E_MEMBERNOTFOUND, 0},
      {"put of the name", {-5003, DISPATCH_PROPERTYPUT, [](auto& a) { a.addString(u"x"); }}, false,
       DISP_E_MEMBERNOTFOUND, 0},
      {"child count without a result", {-5001, DISPATCH_PROPERTYGET, none}, false, E_INVALIDARG, 0},
      {"parent without a result", {-5000, DISPATCH_PROPERTYGET, none}, false, E_INVALIDARG, 0},
      {"name without a result", {-5003, DISPATCH_PROPERTYGET, none}, false, E_INVALIDARG, 0},
      {"hit test without a result",
       {-5017, DISPATCH_METHOD,
        [](auto& a) {
          a.addLong(1);
          a.addLong(1);
        }},
       false, E_INVALIDARG, 0},
      {"child count with an argument", {-5001, DISPATCH_PROPERTYGET, [](auto& a) { a.addLong(0); }}, true,
       DISP_E_BADPARAMCOUNT, 0},
      {"name with two children",
       {-5003, DISPATCH_PROPERTYGET,
        [](auto& a) {
          a.addLong(0);
          a.addLong(1);
        }},
       true, DISP_E_BADPARAMCOUNT, 0},
      {"child without its id", {-5002, DISPATCH_PROPERTYGET, none}, true, DISP_E_BADPARAMCOUNT, 0},
      {"hit test with one coordinate", {-5017, DISPATCH_METHOD, [](auto& a) { a.addLong(1); }}, true,
       DISP_E_BADPARAMCOUNT, 0},
      {"navigate without a direction", {-5016, DISPATCH_METHOD, none}, true, DISP_E_BADPARAMCOUNT, 0},
      {"location without its outs", {-5015, DISPATCH_METHOD, [](auto& a) { a.addLong(0); }}, false,
       DISP_E_BADPARAMCOUNT, 0},
      {"a text for the child id", {-5003, DISPATCH_PROPERTYGET, [](auto& a) { a.addString(u"1"); }}, true,
       DISP_E_TYPEMISMATCH, 0},
      {"a text for the y coordinate",
       {-5017, DISPATCH_METHOD,
        [](auto& a) {
          a.addLong(1);
          a.addString(u"y");
        }},
       true, DISP_E_TYPEMISMATCH, 0},
      {"a text for the direction",
       {-5016, DISPATCH_METHOD,
        [](auto& a) {
          // The direction is given first of two arguments, so in the last-first layout it sits at
          // index 1, which is the index the bridge reports.
          a.addString(u"next");
          a.addLong(0);
        }},
       true, DISP_E_TYPEMISMATCH, 1},
      {"location outs by value",
       {-5015, DISPATCH_METHOD,
        [](auto& a) {
          // Four by-value LONGs where references are due: left, given first of four, sits at index
          // 3 and is the first argument refused.
          for (int i = 0; i < 4; ++i) a.addLong(0);
        }},
       false, DISP_E_TYPEMISMATCH, 3},
      {"child id beyond the children", {-5003, DISPATCH_PROPERTYGET, [](auto& a) { a.addLong(5); }}, true,
       E_INVALIDARG, 0},
      {"negative child id", {-5006, DISPATCH_PROPERTYGET, [](auto& a) { a.addLong(-1); }}, true, E_INVALIDARG, 0},
      {"empty child for accChild", {-5002, DISPATCH_PROPERTYGET, [](auto& a) { a.add(VARIANT {}); }}, true,
       E_INVALIDARG, 0},
  };
  // The result is initialized before each call so that clearing it is harmless when a case passes
  // none.
  for (const Case& c : cases) {
    VARIANT result;
    VariantInit(&result);
    UINT argumentError = 0;
    EXPECT_EQ(Invoke(frame, c.call, c.withResult ? &result : nullptr, &argumentError), c.expected) << c.what;
    if (c.expected == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(argumentError, c.argumentError) << c.what;
    }
    VariantClear(&result);
  }

  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(u"accName");
  LPOLESTR nullName = nullptr;
  // A name count of zero, a null name array and a null name are each refused with E_INVALIDARG.
  EXPECT_EQ(frame->GetIDsOfNames(IID_NULL, &name, 0, LOCALE_USER_DEFAULT, &id), E_INVALIDARG);
  EXPECT_EQ(frame->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, &id), E_INVALIDARG);
  EXPECT_EQ(frame->GetIDsOfNames(IID_NULL, &nullName, 1, LOCALE_USER_DEFAULT, &id), E_INVALIDARG);
  // Preset so that the test sees the bridge report zero type infos.
  UINT count = 9;
  EXPECT_EQ(frame->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  // Preset non-null so that the test sees the refused GetTypeInfo clear it.
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&count);
  EXPECT_EQ(frame->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), DISP_E_BADINDEX);
  EXPECT_EQ(info, nullptr);
}

TEST_F(KsAccessibleBridgeTest, ChildIdsOutsideTheChildrenAreRefusedByEveryMethod) {
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  // 5 is one past the four children, -1 is negative, and 1000 is far out of range. Each method
  // checks the id before doing anything else.
  for (LONG bad : {5, -1, 1000}) {
    BSTR text = nullptr;
    VARIANT value;
    IDispatch* object = nullptr;
    LONG left = 0;
    EXPECT_EQ(frame->get_accName(Id(bad), &text), E_INVALIDARG) << bad;
    EXPECT_EQ(frame->get_accRole(Id(bad), &value), E_INVALIDARG) << bad;
    EXPECT_EQ(frame->get_accState(Id(bad), &value), E_INVALIDARG) << bad;
    EXPECT_EQ(frame->get_accChild(Id(bad), &object), E_INVALIDARG) << bad;
    EXPECT_EQ(frame->accLocation(&left, &left, &left, &left, Id(bad)), E_INVALIDARG) << bad;
    EXPECT_EQ(frame->accNavigate(NAVDIR_NEXT, Id(bad), &value), E_INVALIDARG) << bad;
    EXPECT_EQ(frame->accDoDefaultAction(Id(bad)), E_INVALIDARG) << bad;
    EXPECT_EQ(frame->accSelect(SELFLAG_TAKEFOCUS, Id(bad)), E_INVALIDARG) << bad;
  }
  VARIANT empty;
  VariantInit(&empty);
  IDispatch* object = nullptr;
  // An empty variant carries no child id at all, so accChild refuses it.
  EXPECT_EQ(frame->get_accChild(empty, &object), E_INVALIDARG);
  EXPECT_EQ(frame->get_accChildCount(nullptr), E_INVALIDARG);
  VARIANT end;
  // Child 4 is the last child. Navigating past it is "nothing there" (S_FALSE), not an error.
  EXPECT_EQ(frame->accNavigate(NAVDIR_NEXT, Id(4), &end), S_FALSE) << "nothing after the last child";
  EXPECT_EQ(end.vt, VT_EMPTY);
}

TEST_F(KsAccessibleBridgeTest, BridgesThatOutliveTheirItemsAnswerEFailAndGetWindowEUnexpected) {
  const CComPtr<IAccessible> frame = FromWindow(window->winId());
  const CComPtr<IAccessible> button = Navigate(frame, NAVDIR_FIRSTCHILD);
  CComPtr<IOleWindow> buttonWindow;
  ASSERT_EQ(button->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&buttonWindow)), S_OK);
  HWND handle = nullptr;
  // A child's window is the host window of its frame.
  EXPECT_EQ(buttonWindow->GetWindow(&handle), S_OK);
  EXPECT_EQ(handle, window->winId());
  // A token the client never claims keeps a bridge too.
  EXPECT_GT(SendMessageW(window->winId(), WM_GETOBJECT, 0, OBJID_CLIENT), 0);

  // The button bridge stays alive through its CComPtr after its item is deleted. The frame now
  // counts three children.
  delete ok;
  ok = nullptr;
  EXPECT_EQ(ChildCount(frame), 3);
  const std::vector<std::function<HRESULT(IAccessible*)>> calls {
      [](IAccessible* a) { IDispatch* p = nullptr; return a->get_accParent(&p); },
      [](IAccessible* a) { LONG n = 0; return a->get_accChildCount(&n); },
      [](IAccessible* a) { IDispatch* p = nullptr; return a->get_accChild(kSelf, &p); },
      [](IAccessible* a) { BSTR s = nullptr; return a->get_accName(kSelf, &s); },
      [](IAccessible* a) { BSTR s = nullptr; return a->get_accValue(kSelf, &s); },
      [](IAccessible* a) { BSTR s = nullptr; return a->get_accDescription(kSelf, &s); },
      [](IAccessible* a) { VARIANT v; return a->get_accRole(kSelf, &v); },
      [](IAccessible* a) { VARIANT v; return a->get_accState(kSelf, &v); },
      [](IAccessible* a) { BSTR s = nullptr; return a->get_accHelp(kSelf, &s); },
      [](IAccessible* a) { BSTR s = nullptr; LONG t = 0; return a->get_accHelpTopic(&s, kSelf, &t); },
      [](IAccessible* a) { BSTR s = nullptr; return a->get_accKeyboardShortcut(kSelf, &s); },
      [](IAccessible* a) { VARIANT v; return a->get_accFocus(&v); },
      [](IAccessible* a) { VARIANT v; return a->get_accSelection(&v); },
      [](IAccessible* a) { BSTR s = nullptr; return a->get_accDefaultAction(kSelf, &s); },
      [](IAccessible* a) { return a->accSelect(SELFLAG_TAKEFOCUS, kSelf); },
      [](IAccessible* a) { LONG l = 0; return a->accLocation(&l, &l, &l, &l, kSelf); },
      [](IAccessible* a) { VARIANT v; return a->accNavigate(NAVDIR_NEXT, kSelf, &v); },
      [](IAccessible* a) { VARIANT v; return a->accHitTest(0, 0, &v); },
      [](IAccessible* a) { return a->accDoDefaultAction(kSelf); },
      [](IAccessible* a) { return a->put_accName(kSelf, nullptr); },
      [](IAccessible* a) { return a->put_accValue(kSelf, nullptr); },
  };
  // Every listed call on the orphaned bridge fails with E_FAIL rather than touching the deleted
  // item.
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](button), E_FAIL) << "call " << i;
  VARIANT result;
  EXPECT_EQ(Invoke(button, {-5003, DISPATCH_PROPERTYGET, nullptr}, &result), E_FAIL) << "late bound too";
  // GetWindow answers differently, with E_UNEXPECTED, and clears the handle.
  EXPECT_EQ(buttonWindow->GetWindow(&handle), E_UNEXPECTED);
  EXPECT_EQ(handle, nullptr);

  // The whole window goes; the bridges are released after it, and after the application object.
  delete window;
  window = nullptr;
  // The frame's calls now fail, so Name's ignored result leaves a null BSTR, which reads as empty
  // text.
  EXPECT_EQ(Name(frame), u"");
  LONG count = 0;
  EXPECT_EQ(frame->get_accChildCount(&count), E_FAIL);
}

TEST_F(KsAccessibleBridgeTest, TheEnumeratorHandsOutChildIdsAndClonesShareThePosition) {
  // An enumerator over the child ids 2 and 4.
  IEnumVARIANT* ids = KsChildIdEnumerator::create({2, 4});
  ASSERT_NE(ids, nullptr);
  VARIANT values[3];
  for (VARIANT& value : values) value.vt = VT_BSTR;  // garbage the enumerator must not read
  ULONG fetched = 99;
  // Asked for three ids with only two left: S_FALSE, a fetched count of 2, and the unused slot set
  // to empty.
  EXPECT_EQ(ids->Next(3, values, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(values[0].vt, VT_I4);
  EXPECT_EQ(values[0].lVal, 2);
  EXPECT_EQ(values[1].lVal, 4);
  EXPECT_EQ(values[2].vt, VT_EMPTY);
  // At the end, nothing is fetched and the result is S_FALSE.
  EXPECT_EQ(ids->Next(1, values, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  EXPECT_EQ(ids->Reset(), S_OK);
  EXPECT_EQ(ids->Skip(1), S_OK);
  IEnumVARIANT* copy = nullptr;
  // The clone copies the position reached after Skip(1).
  ASSERT_EQ(ids->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, values, nullptr), S_OK);
  EXPECT_EQ(values[0].lVal, 4) << "the clone starts where the original was";
  // Skipping past the end stops at the end and reports S_FALSE.
  EXPECT_EQ(ids->Skip(5), S_FALSE);
  EXPECT_EQ(ids->Next(1, values, &fetched), S_FALSE) << "skipping past the end stops at the end";
  ids->Reset();
  // After Reset, both ids are available again, so asking for exactly two gives S_OK.
  EXPECT_EQ(ids->Next(2, values, &fetched), S_OK);
  // A null output array and a null clone pointer are each refused.
  EXPECT_EQ(ids->Next(1, nullptr, &fetched), E_INVALIDARG);
  EXPECT_EQ(ids->Clone(nullptr), E_INVALIDARG);

  IUnknown* unknown = nullptr;
  // The query adds a reference, which is dropped at once.
  ASSERT_EQ(copy->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  void* other = nullptr;
  EXPECT_EQ(copy->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  // The clone and the original each hold one reference of their own, so each Release reaches zero.
  EXPECT_EQ(copy->Release(), 0u);
  EXPECT_EQ(ids->Release(), 0u);
}

TEST_F(KsAccessibleBridgeTest, SelectedChildrenComeAsOneIdOrAnEnumeratorAndRole63AsRole16) {
  const CComPtr<IAccessible> one(wrapAccessible(std::make_unique<SelectingAccessible>(progress, 63, std::vector<int> {2})));
  one.p->Release();  // the wrapper's own reference; CComPtr took another
  VARIANT value;
  // A single selected child comes back as its id in VT_I4.
  ASSERT_EQ(one->get_accSelection(&value), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 2);
  ASSERT_EQ(one->get_accRole(kSelf, &value), S_OK);
  EXPECT_EQ(value.lVal, 16);
  VARIANT end;
  // The last child is reported as a child id, since navigate set no interface for it.
  ASSERT_EQ(one->accNavigate(NAVDIR_LASTCHILD, kSelf, &end), S_OK);
  EXPECT_EQ(end.vt, VT_I4) << "a child without an interface of its own is a child id";
  EXPECT_EQ(end.lVal, 3);
  IDispatch* child = reinterpret_cast<IDispatch*>(&end);  // anything not null
  // A child with no interface of its own gives S_FALSE from accChild, and the out pointer is
  // cleared.
  EXPECT_EQ(one->get_accChild(Id(2), &child), S_FALSE);
  EXPECT_EQ(child, nullptr);

  const CComPtr<IAccessible> two(wrapAccessible(std::make_unique<SelectingAccessible>(progress, 0, std::vector<int> {1, 3})));
  two.p->Release();
  // Several selected children come back as an enumerator in VT_UNKNOWN.
  ASSERT_EQ(two->get_accSelection(&value), S_OK);
  ASSERT_EQ(value.vt, VT_UNKNOWN);
  CComPtr<IEnumVARIANT> ids;
  ASSERT_EQ(value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&ids)), S_OK);
  // The variant's reference is dropped after the query, leaving the enumerator with the reference
  // that ids holds.
  VariantClear(&value);
  VARIANT found[2];
  ULONG fetched = 0;
  // The selected ids come in child order, 1 and then 3.
  EXPECT_EQ(ids->Next(2, found, &fetched), S_OK);
  EXPECT_EQ(found[0].lVal, 1);
  EXPECT_EQ(found[1].lVal, 3);
  ASSERT_EQ(two->get_accRole(kSelf, &value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY) << "role 0 is no role";
}

TEST_F(KsAccessibleBridgeTest, WrappingNothingGivesNothingAndTheFirstReferenceIsTheCallers) {
  // Wrapping a null interface makes no bridge.
  EXPECT_EQ(wrapAccessible(nullptr), nullptr);
  IAccessible* bridge = wrapAccessible(queryAccessibleInterface(ok));
  ASSERT_NE(bridge, nullptr);
  // A new bridge starts at one reference, owned by the caller, so two Releases bring it to zero.
  EXPECT_EQ(bridge->AddRef(), 2u);
  EXPECT_EQ(bridge->Release(), 1u);
  EXPECT_EQ(bridge->Release(), 0u);
}
