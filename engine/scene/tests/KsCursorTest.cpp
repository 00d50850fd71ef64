/*
 * Tests the cursor shapes and the cursor manager's set, push and pop on Windows, counting every
 * SetCursor call through a test hook. Each test starts with the manager's saved stack emptied,
 * shape 0 current and the system arrow on screen. A parameter table maps each shape number to the
 * system cursor it must load. The other tests check that a repeated set skips SetCursor, that a
 * pop restores the pushed cursor, and that shapes without a cursor change nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/KsCursor.h"
#include "scene/KsCursorManager.h"
#include "testing/TestName.h"
#include "user/Cursors.h"

namespace {

// LoadCursorW with no module returns the shared system cursor, so equal identifiers give equal
// handles, which every comparison relies on.
HCURSOR System(WORD id) { return LoadCursorW(nullptr, MAKEINTRESOURCEW(id)); }

// Counts the SetCursor calls of one test, which starts with the arrow current and on screen.
class KsCursorTest : public testing::Test {
 protected:
  void SetUp() override {
    manager = KsCursorManager::instance();
    ASSERT_NE(manager, nullptr);
    while (!saved()) manager->popCursor();
    manager->setCursorShape(0);
    // Puts the arrow on screen before the hook is installed, so this call is not counted.
    SetCursor(System(IDC_ARROW));
    winport::SetCursorHookForTesting([this](HCURSOR cursor) { calls.push_back(cursor); });
  }
  // Removes the hook so that later calls do not write into a destroyed test's vector.
  void TearDown() override { winport::SetCursorHookForTesting(nullptr); }

  // True when nothing is saved any more (popping would change nothing).
  bool saved() {
    const auto before = manager->current();
    // The first pop undoes the push and the second takes one saved entry, if any. An unchanged
    // current cursor means nothing was saved. setCursor then puts the current cursor back, but a
    // saved entry that was taken stays gone, which is what drains the stack in SetUp.
    manager->pushCursor();
    manager->popCursor();
    manager->popCursor();
    const bool empty = manager->current() == before;
    manager->setCursor(before);
    return empty;
  }

  KsCursorManager* manager = nullptr;
  std::vector<HCURSOR> calls;
};

struct ShapeCase {
  int shape;
  WORD cursor;
};

class ShapeTable : public KsCursorTest, public testing::WithParamInterface<ShapeCase> {};

}  // namespace

TEST_P(ShapeTable, EachShapeLoadsItsSystemCursor) {
  const KsCursor cursor(GetParam().shape);
  ASSERT_NE(cursor.data(), nullptr);
  EXPECT_EQ(cursor.data()->shape, GetParam().shape);
  EXPECT_EQ(cursor.data()->handle, System(GetParam().cursor));
  EXPECT_EQ(KsCursor(GetParam().shape).data(), cursor.data()) << "one shared record per shape";
  EXPECT_TRUE(cursor.data()->image.isNull()) << "shape cursors have no image";
}

INSTANTIATE_TEST_SUITE_P(
    KsCursor, ShapeTable,
    testing::Values(ShapeCase {0, IDC_ARROW}, ShapeCase {1, IDC_UPARROW}, ShapeCase {2, IDC_CROSS},
                    ShapeCase {3, IDC_WAIT}, ShapeCase {4, IDC_IBEAM}, ShapeCase {5, IDC_SIZENS},
                    ShapeCase {6, IDC_SIZEWE}, ShapeCase {7, IDC_SIZENESW}, ShapeCase {8, IDC_SIZENWSE},
                    ShapeCase {9, IDC_SIZEALL}, ShapeCase {10, IDC_ARROW}, ShapeCase {11, IDC_ARROW},
                    ShapeCase {12, IDC_ARROW}, ShapeCase {13, IDC_HAND}, ShapeCase {14, IDC_NO},
                    ShapeCase {15, IDC_HELP}, ShapeCase {16, IDC_APPSTARTING}, ShapeCase {17, IDC_ARROW},
                    ShapeCase {-3, IDC_ARROW}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return "Shape" + ks_testing::NumberName(info.param.shape); });

TEST_F(KsCursorTest, TheShapesWithoutACursorHaveNoRecord) {
  // Shapes 24 and 25 lie outside the table and have no cursor record.
  EXPECT_EQ(KsCursor(24).data(), nullptr);
  EXPECT_EQ(manager->cursorFor(25), nullptr);
  EXPECT_EQ(KsCursor::staticClassRecord()->typeId(), ksTypeId("CUOR"));
}

TEST_F(KsCursorTest, SettingAShapeTwiceCallsSetCursorOnce) {
  manager->setCursorShape(13);
  // The second set finds the same record already on screen and skips SetCursor.
  manager->setCursorShape(13);
  EXPECT_EQ(calls, (std::vector<HCURSOR> {System(IDC_HAND)}));
  EXPECT_EQ(GetCursor(), System(IDC_HAND));
}

TEST_F(KsCursorTest, ACurrentRecordWhoseCursorIsNoLongerShownIsSetAgain) {
  manager->setCursorShape(13);
  SetCursor(System(IDC_WAIT));  // someone else changed the screen's cursor
  calls.clear();
  // The hand is set again because the screen now shows another cursor, even though the manager's
  // record is unchanged.
  manager->setCursorShape(13);
  EXPECT_EQ(calls, (std::vector<HCURSOR> {System(IDC_HAND)}));
}

TEST_F(KsCursorTest, PopRestoresTheCursorCurrentAtThePush) {
  manager->setCursorShape(4);
  manager->pushCursor();
  manager->setCursorShape(13);
  manager->popCursor();
  EXPECT_EQ(manager->current()->shape, 4);
  EXPECT_EQ(GetCursor(), System(IDC_IBEAM));
  // Three calls: the I-beam, the hand, and the I-beam again from the pop.
  EXPECT_EQ(calls, (std::vector<HCURSOR> {System(IDC_IBEAM), System(IDC_HAND), System(IDC_IBEAM)}));
}

TEST_F(KsCursorTest, PopWithNothingSavedChangesNothing) {
  manager->setCursorShape(9);
  calls.clear();
  // A pop with an empty stack neither changes the current record nor calls SetCursor.
  manager->popCursor();
  EXPECT_EQ(manager->current()->shape, 9);
  EXPECT_TRUE(calls.empty());
}

TEST_F(KsCursorTest, ShapesWithoutACursorLeaveTheScreenAsItWas) {
  manager->setCursorShape(13);
  calls.clear();
  for (int shape : {24, 25}) {
    // A shape without a cursor makes current null but leaves the hand on screen.
    manager->setCursorShape(shape);
    EXPECT_EQ(manager->current(), nullptr) << shape;
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(GetCursor(), System(IDC_HAND));
  manager->pushCursor();  // nothing current: nothing saved
  manager->setCursorShape(0);
  calls.clear();
  // The push saved nothing, so the pop keeps shape 0 and makes no SetCursor call.
  manager->popCursor();
  EXPECT_EQ(manager->current()->shape, 0);
  EXPECT_TRUE(calls.empty());
}
