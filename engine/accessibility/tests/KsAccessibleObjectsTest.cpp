/*
 * Exercises the accessible interfaces that queryAccessibleInterface builds for scene items, frame
 * windows and the application object. The fixture's window holds the OK and Cancel buttons, a
 * progress bar and a scroll area. Each test asks an interface for names, roles, states,
 * rectangles, child lists, navigation, relations or actions, and changes the items in between to
 * check that the answers follow. Child ids count from 1, with 0 meaning the object itself, and
 * navigate returns 0 on success and -1 on failure. The last test drives KsAccessibleFactories
 * directly to see which registered factory answers for a class.
 */
#include <gtest/gtest.h>

#include "accessibility/KsAccessibleFactories.h"
#include "accessibility/KsItemAccessible.h"
#include "resource/KsUrl.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "support/AccessibleWindow.h"
#include "user/User.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsMessageBox.h"

using accessibility_testing::AccessibleWindow;
using accessibility_testing::kItemLeft;
using accessibility_testing::kItemTop;
using Accessible = KsAccessibleInterface;

namespace {

// Wraps navigate for calls expected to succeed: a nonzero return is reported as a non-fatal
// failure naming the relation and entry, and whatever target came back is returned so the caller
// can compare its object.
std::unique_ptr<Accessible> Navigated(const Accessible& from, int relation, int entry) {
  std::unique_ptr<Accessible> target;
  EXPECT_EQ(from.navigate(relation, entry, &target), 0) << "relation " << relation << " entry " << entry;
  return target;
}

// The window and items come from AccessibleWindow; this class only gives these tests their own
// suite name.
class KsAccessibleObjectsTest : public AccessibleWindow {};

}  // namespace

TEST_F(KsAccessibleObjectsTest, APushButtonIsNamedByItsTextWithRole43) {
  const auto button = queryAccessibleInterface(ok);
  EXPECT_EQ(button->text(Accessible::Name, 0), KsString(u"OK"));
  EXPECT_EQ(button->role(0), 43);
  // A button created here has no text, so its Name is an empty string with nothing to fall back
  // on.
  EXPECT_EQ(queryAccessibleInterface(new KsPushButton(window))->text(Accessible::Name, 0), KsString())
      << "a button without text has an empty name";
  // The bar and the window share role 10, unlike the buttons, while the application object answers
  // its own role.
  EXPECT_EQ(queryAccessibleInterface(progress)->role(0), 10);
  EXPECT_EQ(queryAccessibleInterface(window)->role(0), 10);
  EXPECT_EQ(queryAccessibleInterface(&application)->role(0), 14);
  EXPECT_TRUE(accessibilityRequested());
}

TEST_F(KsAccessibleObjectsTest, AMessageBoxIsADialogNamedByItsTextWhoseChildrenAreItsButtons) {
  auto* box = new KsMessageBox(window);
  box->contentTextItem()->setText(KsString(u"确定要卸载吗？"));
  const auto dialog = queryAccessibleInterface(box);
  EXPECT_EQ(dialog->role(0), 18);
  EXPECT_EQ(dialog->text(Accessible::Name, 0), KsString(u"确定要卸载吗？"));
  // Three children, in the order Ok, Cancel, Close, as the navigations below check; the content
  // text is the dialog's name, not a child.
  ASSERT_EQ(dialog->childCount(), 3);
  EXPECT_EQ(Navigated(*dialog, Accessible::Child, 1)->object(), box->button(KsMessageBox::OkButton));
  EXPECT_EQ(Navigated(*dialog, Accessible::Child, 2)->object(), box->button(KsMessageBox::CancelButton));
  EXPECT_EQ(Navigated(*dialog, Accessible::Child, 3)->object(), box->button(KsMessageBox::CloseButton));
  EXPECT_EQ(dialog->role(1), 43) << "a child id answers the role of that child";

  const auto frame = queryAccessibleInterface(window);
  // The frame lists only its four fixture items while the new box is hidden; showing it appends
  // the box as the fifth and last child.
  EXPECT_EQ(frame->childCount(), 4) << "made hidden: not listed";
  box->show();
  EXPECT_EQ(frame->childCount(), 5);
  EXPECT_EQ(frame->indexOfChild(dialog.get()), 5);
}

TEST_F(KsAccessibleObjectsTest, AHiddenItemHasTheNullRectangleAndTheInvisibleState) {
  const auto button = queryAccessibleInterface(ok);
  // Rectangles share the coordinates of kItemLeft and kItemTop: the button's window-relative
  // geometry (20, 20, 80, 30) comes back offset by them.
  EXPECT_EQ(button->rect(0), KsRect(kItemLeft + 20, kItemTop + 20, 80, 30));
  EXPECT_EQ(button->state(0) & Accessible::Invisible, 0);
  ok->hide();
  EXPECT_EQ(button->rect(0), KsRect(0, 0, 0, 0));
  EXPECT_TRUE(button->rect(0).isNull());
  EXPECT_NE(button->state(0) & Accessible::Invisible, 0);
  // The four fixture items minus the hidden OK leave three.
  EXPECT_EQ(queryAccessibleInterface(window)->childCount(), 3) << "hidden children are not listed";
}

TEST_F(KsAccessibleObjectsTest, StateBitsFollowTheItemAndTheWindow) {
  const auto button = queryAccessibleInterface(ok);
  // A shown, enabled, unfocused button answers Focusable alone; disabling adds Unavailable and
  // focusing adds Focused, each as an extra bit.
  EXPECT_EQ(button->state(0), Accessible::Focusable);
  ok->setEnabled(false);
  EXPECT_EQ(button->state(0), Accessible::Focusable | Accessible::Unavailable);
  ok->setEnabled(true);
  ok->setFocus();
  ASSERT_TRUE(ok->hasFocus());
  EXPECT_EQ(button->state(0), Accessible::Focusable | Accessible::Focused);
  EXPECT_EQ(button->state(1), 0) << "child ids other than 0 have no state";

  const auto frame = queryAccessibleInterface(window);
  // A frame window starts movable and resizable; clearing the Resizable attribute drops Sizeable
  // and clearing the item's Movable flag drops Movable.
  EXPECT_EQ(frame->state(0), Accessible::Focusable | Accessible::Movable | Accessible::Sizeable);
  window->setAttribute(KsFrameWindow::Resizable, false);
  window->setFlag(KsGraphicsItem::Movable, false);
  EXPECT_EQ(frame->state(0), Accessible::Focusable);
  // Unlike name, rect and role, state asked through the frame for a child id yields 0.
  EXPECT_EQ(frame->state(2), 0);
}

TEST_F(KsAccessibleObjectsTest, TextsFallBackToTheItemsOwnTextsAndTheWindowTitle) {
  const auto bar = queryAccessibleInterface(progress);
  // With no accessible name set, the bar, which has no text of its own, gives an empty name.
  EXPECT_TRUE(bar->text(Accessible::Name, 0).isEmpty());
  progress->setAccessibleName(KsString(u"Progress"));
  progress->setToolTip(KsString(u"How far the removal is"));
  progress->setWhatsThis(KsString(u"Removal"));
  // Precedence checked here: Name comes from the accessible name, Description falls back to the
  // tool tip until an accessible description is set, and Help comes from the what's-this text.
  EXPECT_EQ(bar->text(Accessible::Name, 0), KsString(u"Progress"));
  EXPECT_EQ(bar->text(Accessible::Description, 0), KsString(u"How far the removal is"));
  progress->setAccessibleDescription(KsString(u"Removal progress"));
  EXPECT_EQ(bar->text(Accessible::Description, 0), KsString(u"Removal progress"));
  EXPECT_EQ(bar->text(Accessible::Help, 0), KsString(u"Removal"));
  // Value is a null string, not merely an empty one, while Accelerator is only checked to be
  // empty.
  EXPECT_TRUE(bar->text(Accessible::Value, 0).isNull());
  EXPECT_TRUE(bar->text(Accessible::Accelerator, 0).isEmpty());

  const auto frame = queryAccessibleInterface(window);
  // The window's name is its title until an accessible name overrides it.
  EXPECT_EQ(frame->text(Accessible::Name, 0), KsString(u"Veyo Setup"));
  window->setAccessibleName(KsString(u"Uninstall"));
  EXPECT_EQ(frame->text(Accessible::Name, 0), KsString(u"Uninstall"));
  EXPECT_EQ(frame->text(Accessible::Name, 2), KsString(u"Cancel")) << "child 2 answers for the second child";
  EXPECT_EQ(frame->text(Accessible::Name, 3), KsString(u"Progress"));
  // Rect and role for a child id answer for that child: child 1 is OK and child 4 is the scroll
  // area.
  EXPECT_EQ(frame->rect(1), KsRect(kItemLeft + 20, kItemTop + 20, 80, 30));
  EXPECT_EQ(frame->role(1), 43);
  EXPECT_EQ(frame->role(4), 10);
}

TEST_F(KsAccessibleObjectsTest, NavigatingToAncestorsEndsWithTheApplicationJustAboveTheTopItem) {
  const auto button = queryAccessibleInterface(ok);
  std::unique_ptr<Accessible> target;
  // Ancestor entries count levels upward from 1, one parent per step: 1 is the window, 3 the top
  // item and 4 the application; 0 and anything past 4 fail.
  EXPECT_EQ(button->navigate(Accessible::Ancestor, 0, &target), -1) << "entry 0 fails";
  EXPECT_EQ(Navigated(*button, Accessible::Ancestor, 1)->object(), window);
  // The window item lies in the content layer, which lies in the full-content layer, the top item.
  EXPECT_EQ(Navigated(*button, Accessible::Ancestor, 3)->object(), window->fullContentLayer());
  EXPECT_EQ(Navigated(*button, Accessible::Ancestor, 4)->object(), &application);
  EXPECT_EQ(button->navigate(Accessible::Ancestor, 5, &target), -1);
  // A failed navigate leaves the target null.
  EXPECT_EQ(target, nullptr);
}

TEST_F(KsAccessibleObjectsTest, SiblingsSideBySideAreLeftAndRightOfEachOtherAndNeverCover) {
  const auto first = queryAccessibleInterface(ok);
  const auto second = queryAccessibleInterface(cancel);
  // relationTo describes the first object relative to the second: OK at x 20..100 lies left of
  // Cancel at x 120..200 on the same row, so there is no Up or Down bit, and they do not overlap,
  // so there is no cover bit.
  EXPECT_EQ(first->relationTo(0, second.get(), 0), Accessible::Sibling | Accessible::Left);
  EXPECT_EQ(second->relationTo(0, first.get(), 0), Accessible::Sibling | Accessible::Right);
  const auto bar = queryAccessibleInterface(progress);
  // The bar's centre (110, 78) lies right of and below the OK button's (60, 35).
  EXPECT_EQ(first->relationTo(0, bar.get(), 0), Accessible::Sibling | Accessible::Left | Accessible::Up);

  // Directional navigation with entry 0 picks a sibling in that direction: going Down from OK
  // finds the bar, centred at (110, 78), before the scroll area, centred at (110, 150).
  EXPECT_EQ(Navigated(*first, Accessible::Right, 0)->object(), cancel);
  EXPECT_EQ(Navigated(*second, Accessible::Left, 0)->object(), ok);
  EXPECT_EQ(Navigated(*first, Accessible::Down, 0)->object(), progress) << "the bar is nearer than the scroll area";
  EXPECT_EQ(Navigated(*bar, Accessible::Up, 0)->object(), ok) << "the nearer of the two buttons above";
  std::unique_ptr<Accessible> target;
  // OK is leftmost and topmost and overlaps no sibling, so Left, Up, Covers and Covered all fail.
  EXPECT_EQ(first->navigate(Accessible::Left, 0, &target), -1) << "nothing lies left of OK";
  EXPECT_EQ(first->navigate(Accessible::Up, 0, &target), -1);
  EXPECT_EQ(first->navigate(Accessible::Covers, 1, &target), -1);
  EXPECT_EQ(first->navigate(Accessible::Covered, 1, &target), -1);
}

TEST_F(KsAccessibleObjectsTest, OverlappingSiblingsCoverInStackingOrder) {
  cancel->setPos(60, 30);  // over the right half of OK, added after it
  const auto first = queryAccessibleInterface(ok);
  const auto second = queryAccessibleInterface(cancel);
  // Cancel now spans x 60..140, y 30..60 and OK spans x 20..100, y 20..50, so they overlap at x
  // 60..100, y 30..50; with equal z the later-added Cancel is on top and covers OK.
  EXPECT_EQ(second->relationTo(0, first.get(), 0), Accessible::Sibling | Accessible::Covers);
  EXPECT_EQ(first->relationTo(0, second.get(), 0), Accessible::Sibling | Accessible::Covered);
  // Covers navigation from OK returns the sibling covering it, numbered from 1; only Cancel covers
  // it, so entry 2 fails.
  EXPECT_EQ(Navigated(*first, Accessible::Covers, 1)->object(), cancel);
  EXPECT_EQ(Navigated(*second, Accessible::Covered, 1)->object(), ok);
  std::unique_ptr<Accessible> target;
  EXPECT_EQ(first->navigate(Accessible::Covers, 2, &target), -1);
  // Raising OK's z value above Cancel's puts OK on top, which reverses the cover relation whatever
  // the insertion order.
  ok->setZValue(5);
  EXPECT_EQ(first->relationTo(0, second.get(), 0), Accessible::Sibling | Accessible::Covers) << "z decides";
}

TEST_F(KsAccessibleObjectsTest, RelationsAlongTheTree) {
  const auto frame = queryAccessibleInterface(window);
  const auto button = queryAccessibleInterface(ok);
  const auto again = queryAccessibleInterface(ok);
  // Two interfaces for the same item compare as Self, and the child ids decide the direction: 0
  // against 1 gives Ancestor and 1 against 0 gives Child.
  EXPECT_EQ(button->relationTo(0, again.get(), 0), Accessible::Self);
  EXPECT_EQ(button->relationTo(0, again.get(), 1), Accessible::Ancestor);
  EXPECT_EQ(button->relationTo(1, again.get(), 0), Accessible::Child);
  // Toward the window, a direct child answers Child; toward the full-content layer two levels
  // higher, it answers Descendent.
  EXPECT_EQ(button->relationTo(0, frame.get(), 0), Accessible::Child) << "towards its parent";
  EXPECT_EQ(frame->relationTo(0, button.get(), 0), Accessible::Ancestor);
  const auto top = queryAccessibleInterface(window->fullContentLayer());
  EXPECT_EQ(button->relationTo(0, top.get(), 0), Accessible::Descendent);

  const auto root = queryAccessibleInterface(&application);
  EXPECT_EQ(root->relationTo(0, button.get(), 0), Accessible::Ancestor) << "the button lies in one of its windows";
  // The application follows the same child-id rule against itself as an item does.
  EXPECT_EQ(root->relationTo(0, root.get(), 0), Accessible::Self);
  EXPECT_EQ(root->relationTo(0, root.get(), 1), Accessible::Ancestor);
  EXPECT_EQ(root->relationTo(1, root.get(), 0), Accessible::Child);

  ok->setFocus();
  // Once OK has focus, its relation to the window gains FocusChild, and FocusChild navigation from
  // either the window or OK returns OK; the bar, which lacks focus, finds none.
  EXPECT_EQ(button->relationTo(0, frame.get(), 0), Accessible::Child | Accessible::FocusChild);
  EXPECT_EQ(Navigated(*frame, Accessible::FocusChild, 1)->object(), ok);
  EXPECT_EQ(Navigated(*button, Accessible::FocusChild, 1)->object(), ok);
  std::unique_ptr<Accessible> target;
  EXPECT_EQ(queryAccessibleInterface(progress)->navigate(Accessible::FocusChild, 1, &target), -1);
  EXPECT_EQ(button->navigate(Accessible::Label, 1, &target), -1) << "nothing labels anything";
}

TEST_F(KsAccessibleObjectsTest, ChildrenAreCountedFromOneAndOutOfRangeIdsFindNothing) {
  const auto frame = queryAccessibleInterface(window);
  // The children are OK, Cancel, the bar and the scroll area in creation order, numbered 1 to 4;
  // 0, 5 and -1 all fail and leave the target null.
  ASSERT_EQ(frame->childCount(), 4);
  EXPECT_EQ(Navigated(*frame, Accessible::Child, 1)->object(), ok);
  EXPECT_EQ(Navigated(*frame, Accessible::Child, 4)->object(), scroll);
  std::unique_ptr<Accessible> target;
  for (int outside : {0, 5, -1}) {
    EXPECT_EQ(frame->navigate(Accessible::Child, outside, &target), -1) << outside;
    EXPECT_EQ(target, nullptr);
  }
  const auto bar = queryAccessibleInterface(progress);
  // Sibling entries use the parent's 1-based numbering, so entry 2 from the bar is Cancel;
  // indexOfChild answers -1 for the window asked about itself.
  EXPECT_EQ(Navigated(*bar, Accessible::Sibling, 2)->object(), cancel);
  EXPECT_EQ(frame->indexOfChild(bar.get()), 3);
  EXPECT_EQ(frame->indexOfChild(frame.get()), -1);
}

TEST_F(KsAccessibleObjectsTest, TheBackgroundsChildrenComeBeforeTheWindowsOwn) {
  // A button parented to the background is listed ahead of the window's own items, which moves OK
  // from child 1 to child 2 and raises the count to 5.
  auto* onBackground = new KsPushButton(window->background());
  onBackground->setText(KsString(u"Help"));
  const auto frame = queryAccessibleInterface(window);
  ASSERT_EQ(frame->childCount(), 5);
  EXPECT_EQ(frame->text(Accessible::Name, 1), KsString(u"Help"));
  EXPECT_EQ(frame->text(Accessible::Name, 2), KsString(u"OK"));
}

TEST_F(KsAccessibleObjectsTest, ChildAtFindsTheChildUnderAScreenPoint) {
  const auto frame = queryAccessibleInterface(window);
  // The point (25, 25) falls inside OK's x 20..100, y 20..50, so child 1; (199, 49) lies just
  // inside the far corner of Cancel's x 120..200, y 20..50, so child 2.
  EXPECT_EQ(frame->childAt(kItemLeft + 25, kItemTop + 25), 1);
  EXPECT_EQ(frame->childAt(kItemLeft + 199, kItemTop + 49), 2);
  // A result of 0 means the point is inside the object but on no child, and -1 means outside it;
  // the application resolves a point to its window as child 1, and a hidden item answers -1.
  EXPECT_EQ(frame->childAt(kItemLeft + 300, kItemTop + 200), 0) << "inside the window, on no child";
  EXPECT_EQ(frame->childAt(kItemLeft - 10, kItemTop), -1);
  EXPECT_EQ(queryAccessibleInterface(&application)->childAt(kItemLeft + 25, kItemTop + 25), 1);
  EXPECT_EQ(queryAccessibleInterface(&application)->childAt(5, 5), -1);
  ok->hide();
  EXPECT_EQ(queryAccessibleInterface(ok)->childAt(kItemLeft + 25, kItemTop + 25), -1);
}

TEST_F(KsAccessibleObjectsTest, ActionsFocusItemsActivateWindowsAndPressNothing) {
  const auto bar = queryAccessibleInterface(progress);
  // The bar has no Press action; the button's default action is named SetFocus, Space is its Press
  // accelerator, and the button counts no user actions.
  EXPECT_FALSE(bar->doAction(Accessible::Press, 0, KsVariant())) << "press is no action of a plain item";
  const auto button = queryAccessibleInterface(ok);
  EXPECT_EQ(button->actionText(Accessible::DefaultAction, Accessible::Name, 0), KsString(u"SetFocus"));
  EXPECT_EQ(button->actionText(Accessible::DefaultAction, Accessible::Description, 0),
            KsString(u"Passes focus to this widget"));
  EXPECT_EQ(button->actionText(Accessible::Press, Accessible::Accelerator, 0), KsString(u"Space"));
  EXPECT_TRUE(button->actionText(Accessible::Press, Accessible::Help, 0).isEmpty());
  EXPECT_TRUE(button->actionText(Accessible::Press, Accessible::Name, 1).isEmpty());
  EXPECT_EQ(button->userActionCount(0), 0);

  // doAction acts only for child id 0; both the default action and SetFocus move focus to the
  // item, and they fail once the item is disabled.
  EXPECT_FALSE(button->doAction(Accessible::DefaultAction, 1, KsVariant()));
  EXPECT_TRUE(button->doAction(Accessible::DefaultAction, 0, KsVariant()));
  EXPECT_TRUE(ok->hasFocus());
  EXPECT_TRUE(queryAccessibleInterface(cancel)->doAction(Accessible::SetFocus, 0, KsVariant()));
  EXPECT_TRUE(cancel->hasFocus());
  ok->setEnabled(false);
  EXPECT_FALSE(button->doAction(Accessible::SetFocus, 0, KsVariant())) << "disabled";

  // A second shown window takes activation, and drain runs its messages so GetActiveWindow reports
  // it before the frame's default action activates the fixture window again.
  KsFrameWindow other;
  other.setCenterOnShow(false);
  other.show(SW_SHOW);
  drain();
  ASSERT_EQ(GetActiveWindow(), other.winId());
  EXPECT_TRUE(queryAccessibleInterface(window)->doAction(Accessible::DefaultAction, 0, KsVariant()));
  EXPECT_EQ(GetActiveWindow(), window->winId());
}

TEST_F(KsAccessibleObjectsTest, TheApplicationListsItsShownWindowsAndIsNamedAfterTheActiveOne) {
  // This window is constructed but never shown, so it has no native window and the application
  // still counts one child.
  KsFrameWindow hidden;  // never shown: no native window
  const auto root = queryAccessibleInterface(&application);
  ASSERT_EQ(root->childCount(), 1);
  EXPECT_EQ(Navigated(*root, Accessible::Child, 1)->object(), window);
  EXPECT_EQ(root->indexOfChild(queryAccessibleInterface(window).get()), 1);
  ASSERT_EQ(GetActiveWindow(), window->winId());
  // The application's name, its Focused state and its FocusChild all follow the active window, and
  // its rect is empty.
  EXPECT_EQ(root->text(Accessible::Name, 0), KsString(u"Veyo Setup"));
  EXPECT_EQ(root->state(0), Accessible::Focused);
  EXPECT_EQ(Navigated(*root, Accessible::FocusChild, 1)->object(), window);
  EXPECT_EQ(root->rect(0), KsRect());
  // There is one user action: indices 0 and 1 both give its texts, while index 2 gives nothing for
  // texts or doAction.
  EXPECT_EQ(root->userActionCount(0), 1);
  EXPECT_EQ(root->actionText(1, Accessible::Name, 0), KsString(u"Activate"));
  EXPECT_EQ(root->actionText(0, Accessible::Description, 0), KsString(u"Activates the program's main window"));
  EXPECT_TRUE(root->actionText(2, Accessible::Name, 0).isEmpty());

  // The description is the path of the bin: URL, checked to be non-empty and free of backslashes.
  const KsString folder = root->text(Accessible::Description, 0);
  EXPECT_EQ(folder, KsUrl(KsString(u"bin:")).path());
  EXPECT_FALSE(folder.isEmpty());
  EXPECT_EQ(folder.indexOf(u'\\'), -1);

  KsFrameWindow other;
  other.setCenterOnShow(false);
  other.setTitle(KsString(u"Other"));
  other.show(SW_SHOW);
  drain();
  // Showing a second titled window raises the count to 2 and, since it becomes active, makes its
  // title the application's name; the application's action then activates that same window.
  EXPECT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->text(Accessible::Name, 0), KsString(u"Other"));
  EXPECT_TRUE(root->doAction(0, 0, KsVariant()));
  EXPECT_EQ(GetActiveWindow(), other.winId()) << "the active window again";
  EXPECT_FALSE(root->doAction(2, 0, KsVariant()));
}

TEST_F(KsAccessibleObjectsTest, FactoriesKeepTheFirstAndIgnoreNull) {
  KsAccessibleFactories factories;
  // registerFactory ignores a null factory and keeps the first factory for a class, so the role-98
  // one is dropped; a class factory returning null falls through to the base class's, which gives
  // role 99.
  factories.registerFactory(KsProgressBar::staticClassRecord(), nullptr);
  EXPECT_TRUE(factories.isEmpty());
  factories.registerFactory(KsWidgetItem::staticClassRecord(), [](KsRttiObject* object) -> std::unique_ptr<Accessible> {
    return std::make_unique<KsItemAccessible>(ksCast<KsGraphicsItem>(object), 99);
  });
  factories.registerFactory(KsWidgetItem::staticClassRecord(), [](KsRttiObject* object) -> std::unique_ptr<Accessible> {
    return std::make_unique<KsItemAccessible>(ksCast<KsGraphicsItem>(object), 98);
  });
  factories.registerFactory(KsProgressBar::staticClassRecord(),
                            [](KsRttiObject*) -> std::unique_ptr<Accessible> { return nullptr; });
  EXPECT_EQ(factories.create(progress)->role(0), 99) << "a base's factory answers when the class's gives nothing";
  // No factory matches the full-content layer, so create returns null.
  EXPECT_EQ(factories.create(window->fullContentLayer()), nullptr);

  // A null object gets no interface.
  EXPECT_EQ(queryAccessibleInterface(nullptr), nullptr);
  EXPECT_EQ(queryAccessibleInterface(window->view()), nullptr) << "neither an item nor the application";
}
