/*
 * Fuzzes a view's window with seeded random Win32 messages while the scene's items rearrange
 * themselves from inside their own event handlers. Each of the kShards runs seeds std::mt19937
 * with 14 plus its parameter. That one generator is shared between a Population, which keeps
 * kItems random Block items with randomly connected handlers, and a MessageSource, which builds
 * random messages kept away from window teardown and modal loops. The loop refills the population
 * every 50 messages, posts every seventh message and sends the rest, and drains the queue every 25
 * messages, so posted and sent messages interleave.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/KsApplication.h"
#include "core/KsDeferredWorkService.h"
#include "core/KsGuardedPtr.h"
#include "paint/KsPainter.h"
#include "scene/KsDefaultItemEventHandler.h"
#include "scene/KsDefaultSceneEventHandler.h"
#include "scene/KsDefaultViewEventHandler.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsWidgetEventHandler.h"
#include "user/User.h"
#include "window/KsWindow.h"

namespace {

// 100,000 messages in four shards, each its own test with its own seed: the sanitizer build, which
// finds the faults, runs them side by side, each well within a test's time limit on a busy machine.
constexpr int kShards = 4;
constexpr int kMessages = 25000;
constexpr int kItems = 30;

// Fills its rectangle, so that painting has something to do.
class Block : public KsGraphicsItem {
 public:
  Block(KsGraphicsItem* parent, KsGraphicsScene* scene, const KsColor& colour)
      : KsGraphicsItem(parent, parent == nullptr ? scene : nullptr), m_colour(colour) {}
  void paint(KsPainter* painter) override { painter->fillRect(boundingRect(), m_colour); }

 private:
  KsColor m_colour;
};

// Items whose handlers change the tree while events are delivered to it: they hide, show, move,
// raise and reparent items, take the focus, and delete items later.
class Population {
 public:
  // Both pointers are borrowed, and the generator is shared with the MessageSource, so every draw
  // here shifts that object's sequence too.
  Population(KsGraphicsScene* scene, std::mt19937* random) : m_scene(scene), m_random(random) {}

  void fill() {
    // Entries whose guarded pointer now tests false are dropped first, then new blocks are made
    // until there are kItems again.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const KsGuardedPtr& item) { return !item; }),
                  m_items.end());
    while (m_items.size() < kItems) make();
  }

 private:
  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(*m_random); }

  KsGraphicsItem* any() {
    // An empty list gives nullptr, which act checks before it uses other.
    if (m_items.empty()) return nullptr;
    return m_items[static_cast<std::size_t>(number(0, static_cast<int>(m_items.size()) - 1))].as<KsGraphicsItem>();
  }

  void make() {
    // One block in three is top-level; the rest go under a random existing item, or are top-level
    // anyway when any() returns nullptr.
    KsGraphicsItem* parent = number(0, 2) == 0 ? nullptr : any();
    auto* item = new Block(parent, m_scene, KsColor(number(0, 255), number(0, 255), number(0, 255), number(0, 255)));
    item->setGeometry(number(-20, 180), number(-20, 130), number(0, 90), number(0, 70));
    const KsGraphicsItem::Flag flags[] = {KsGraphicsItem::Movable, KsGraphicsItem::Focusable,
                                          KsGraphicsItem::AcceptsHover, KsGraphicsItem::BlocksInputBelow,
                                          KsGraphicsItem::StopsClickFocus, KsGraphicsItem::ClipsChildrenToShape,
                                          KsGraphicsItem::ChildrenInShape};
    // Each flag is turned on with chance one in three and set off otherwise.
    for (const auto flag : flags) item->setFlag(flag, number(0, 2) == 0);
    item->setAcceptedMouseButton(number(0, 7), true);
    item->setFocusPolicy(number(0, 3));
    item->setZValue(number(-1, 2));
    // One block in four is half transparent, and independently one in four accepts drops.
    item->setOpacity(number(0, 3) == 0 ? 0.5 : 1.0);
    item->setAcceptDrops(number(0, 3) == 0);
    KsItemEventHandler* handler = nullptr;
    if (number(0, 1) == 0) {
      handler = new KsWidgetEventHandler();
    } else {
      handler = new KsDefaultItemEventHandler();
    }
    handler->setMode(KsItemEventHandler::HandlesClimbing, number(0, 1) == 0);
    handler->setMode(KsItemEventHandler::HandlesDescending, number(0, 1) == 0);
    const ClassRecord* classes[] = {KsMouseDownEvent::staticClassRecord(), KsMouseUpEvent::staticClassRecord(),
                                    KsMouseMoveEvent::staticClassRecord(), KsMouseClickedEvent::staticClassRecord(),
                                    KsHoverEnterEvent::staticClassRecord(), KsHoverLeaveEvent::staticClassRecord(),
                                    KsKeyDownEvent::staticClassRecord(),   KsFocusInEvent::staticClassRecord(),
                                    KsDragMoveEvent::staticClassRecord(),  KsMouseWheelEvent::staticClassRecord()};
    for (const ClassRecord* eventClass : classes) {
      if (number(0, 2) != 0) continue;
      // Each of the ten event classes is connected with chance one in three, to a lambda that
      // captures this; the population stays on the test's stack until after scene.reset() has
      // destroyed the items.
      handler->connect(eventClass, [this](KsGraphicsItem* target, KsEvent* event) { act(target, event); });
    }
    item->setEventHandler(handler);
    // One block in five starts disabled.
    if (number(0, 4) == 0) item->setEnabled(false);
    m_items.emplace_back(item);
  }

  void act(KsGraphicsItem* target, KsEvent* event) {
    KsGraphicsItem* other = any();
    // number(0, 9) picks one of ten equally likely actions, with 9 going to default.
    switch (number(0, 9)) {
      case 0: target->setVisible(!target->isVisible()); break;
      case 1: target->setPos(number(-30, 200), number(-30, 150)); break;
      case 2:
        // Reparenting is skipped onto the block itself or onto one of its descendants, either of
        // which would make a cycle in the tree.
        if (other != nullptr && other != target && !target->isAncestorOf(other)) target->setParentItem(other);
        break;
      case 3: target->setParentItem(nullptr); break;
      // Half the time the block whose handler is running schedules its own deletion.
      case 4: deleteLater(number(0, 1) == 0 ? target : other); break;
      case 5: target->setZValue(number(-1, 2)); break;
      case 6: target->setFocus(); break;
      case 7:
        if (other != nullptr) other->setEnabled(!other->isEnabled());
        break;
      case 8: event->accept(); break;
      default:
        if (other != nullptr) other->resize(number(0, 90), number(0, 70));
        break;
    }
  }

  KsGraphicsScene* m_scene;
  std::mt19937* m_random;
  std::vector<KsGuardedPtr> m_items;
};

// One message with random parameters; never one that would close the window or start a modal loop.
struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class MessageSource {
 public:
  explicit MessageSource(std::mt19937* random) : m_random(random) {}

  Message next(HWND window) {
    static const UINT table[] = {
        WM_MOUSEMOVE,     WM_MOUSEMOVE,      WM_MOUSEMOVE,     WM_LBUTTONDOWN,     WM_LBUTTONUP,
        WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,    WM_RBUTTONUP,     WM_RBUTTONDBLCLK,   WM_MBUTTONDOWN,
        WM_MBUTTONUP,     WM_MBUTTONDBLCLK,  WM_MOUSEWHEEL,    WM_NCMOUSEMOVE,     WM_NCLBUTTONDOWN,
        WM_NCLBUTTONUP,   WM_NCLBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP,    WM_NCRBUTTONDBLCLK,
        WM_KEYDOWN,       WM_KEYUP,          WM_SYSKEYDOWN,    WM_SYSKEYUP,        WM_CHAR,
        WM_COMMAND,       WM_SYSCOMMAND,     WM_ERASEBKGND,    WM_MOVE,            WM_SIZE,
        WM_NCHITTEST,     WM_NCCALCSIZE,     WM_TIMER,         WM_NCPAINT,         WM_MOUSEHOVER,
        WM_MOUSELEAVE,    WM_CAPTURECHANGED, WM_ACTIVATE,      WM_SHOWWINDOW,      WM_GETOBJECT,
        WM_PAINT,         WM_GETTEXT,        WM_GETMINMAXINFO, WM_DROPFILES,       WM_SETTEXT};
    Message made {};
    // A pick of 0 to 7, eight in ten, takes a table entry, where WM_MOUSEMOVE is 3 of the 45
    // entries. A pick of 8 takes a user message from WM_USER to WM_USER + 0x7BFF, that is 0x400 to
    // 0x7FFF, and 9 takes any message below WM_USER.
    const int pick = number(0, 9);
    if (pick < 8) {
      made.message = table[number(0, static_cast<int>(std::size(table)) - 1)];
    } else if (pick == 8) {
      made.message = WM_USER + static_cast<UINT>(number(0, 0x7BFF));
    } else {
      made.message = static_cast<UINT>(number(0, WM_USER - 1));
    }
    // Two random 16-bit halves fill the low 32 bits of wParam.
    made.wParam = static_cast<WPARAM>(number(0, 0xFFFF)) | (static_cast<WPARAM>(number(0, 0xFFFF)) << 16);
    // x runs from -60 to 320 and y from -60 to 260, past the 240 x 180 window on every side;
    // negative values go in as their low 16 bits.
    made.lParam = MAKELPARAM(static_cast<WORD>(number(-60, 320)), static_cast<WORD>(number(-60, 260)));
    switch (made.message) {
      case WM_CREATE:
      case WM_DESTROY:
      case WM_NCCREATE:
      case WM_NCDESTROY:
      case WM_CLOSE:
      case WM_QUIT:
        // These messages come only from the pick below WM_USER; turning them into WM_NULL keeps
        // the window and the loop alive.
        made.message = WM_NULL;
        break;
      case WM_SYSCOMMAND: {
        // Minimise, maximise and restore go through; move, size and close do not.
        static const WPARAM commands[] = {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, 0x1230};
        made.wParam = commands[number(0, 3)];
        break;
      }
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK:
      case WM_NCRBUTTONDOWN:
      case WM_NCMOUSEMOVE:
        // Not the caption, not a sizing edge: the default handling would start a move loop.
        made.wParam = static_cast<WPARAM>(number(0, 1) == 0 ? HTCLIENT : HTNOWHERE);
        break;
      case WM_GETTEXT:
        // The text buffer, min-max info and rectangle are members of the source, which lives to
        // the end of the test, so a posted message dispatched later still points at live storage;
        // WM_SETTEXT points at a string literal.
        made.wParam = std::size(m_text);
        made.lParam = reinterpret_cast<LPARAM>(m_text);
        break;
      case WM_SETTEXT:
        made.wParam = 0;
        made.lParam = reinterpret_cast<LPARAM>(u"fuzz");
        break;
      case WM_GETMINMAXINFO:
        made.lParam = reinterpret_cast<LPARAM>(&m_minMaxInfo);
        break;
      case WM_NCCALCSIZE:
        made.lParam = reinterpret_cast<LPARAM>(&m_rect);
        break;
      case WM_DROPFILES:
        made.wParam = 0;
        break;
      case WM_SETCURSOR:
        // WM_SETCURSOR and WM_SETICON are not in the table; they arrive only through the pick
        // below WM_USER.
        made.wParam = reinterpret_cast<WPARAM>(window);
        break;
      case WM_SETICON:
        made.lParam = 0;
        break;
      default:
        break;
    }
    return made;
  }

 private:
  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(*m_random); }

  std::mt19937* m_random;
  char16_t m_text[16] {};
  MINMAXINFO m_minMaxInfo {};
  RECT m_rect {};
};

void Drain() {
  MSG message {};
  for (int i = 0; i < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    // A WM_QUIT taken off the queue is dropped instead of dispatched, and at most 1000 messages
    // are handled per call, so a window that keeps posting cannot stall the loop.
    if (message.message != WM_QUIT) DispatchMessageW(&message);
  }
}

}  // namespace

// Seeded random messages into a window whose items rearrange themselves while the events arrive.
// It passes when nothing crashes; the sanitizer build is what finds the faults.
class KsWindowFuzzTest : public testing::TestWithParam<int> {};

TEST_P(KsWindowFuzzTest, RandomMessagesIntoAWindowWhoseItemsRearrangeThemselves) {
  KsApplication application;
  // The shards use seeds 14 to 17, so each shard replays the same sequence on every run.
  std::mt19937 random(14 + GetParam());
  auto scene = std::make_unique<KsGraphicsScene>();
  scene->setOwnsItems(true);
  scene->setEventHandler(new KsDefaultSceneEventHandler());
  KsGraphicsView view(scene.get());
  view.setEventHandler(new KsDefaultViewEventHandler());
  view.setBackgroundColor(KsColor(40, 40, 40, 255));
  view.show(SW_SHOWNOACTIVATE, KsRect(50, 60, 240, 180));
  const HWND window = view.window()->winId();
  ASSERT_NE(window, nullptr);

  Population population(scene.get(), &random);
  MessageSource source(&random);
  int sent = 0;
  // The loop also stops if the window has been destroyed, which leaves sent short of kMessages and
  // fails the expectation below.
  for (; sent < kMessages && IsWindow(window); ++sent) {
    if (sent % 50 == 0) population.fill();
    const Message message = source.next(window);
    // At sent = 0, the population is filled, the first message is posted, and the queue is drained
    // all in one pass. Later posted messages wait for the next multiple of 25 and run after the
    // sent messages in between.
    if (sent % 7 == 0) {
      PostMessageW(window, message.message, message.wParam, message.lParam);
    } else {
      SendMessageW(window, message.message, message.wParam, message.lParam);
    }
    if (sent % 25 == 0) Drain();
  }
  Drain();
  EXPECT_EQ(sent, kMessages) << "the window stayed alive";
  ReleaseCapture();
  // The scene and its items are destroyed while the view, window and population still exist, and
  // the last Drain handles whatever is still queued.
  scene.reset();
  Drain();
}

INSTANTIATE_TEST_SUITE_P(Shards, KsWindowFuzzTest, testing::Range(0, kShards),
                         [](const testing::TestParamInfo<int>& info) { return "Shard" + std::to_string(info.param); });
