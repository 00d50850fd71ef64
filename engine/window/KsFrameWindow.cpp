/*
 * KsFrameWindow is a frame window item that owns its scene and view and builds a tree of layers: a
 * full layer holding a shadow border and a content layer inset by the shadow margin, the window
 * item inside the content layer, and a popup layer over the window. Geometry, title and icon are
 * stored, and passed on to the native window once it exists; onShow applies the stored values when
 * the window first shows. View callbacks send the native resize, move and show notifications back
 * to the item, and they answer hit tests with resize-border, caption or client codes. close hides
 * the item and destroys the native window, and onWindowDestroyed then disconnects it and deletes
 * the object later when DeleteOnClose is set.
 */
#include "window/KsFrameWindow.h"

#include <cstdio>

#include "core/KsDeferredWorkService.h"
#include "paint/KsRegion.h"
#include "scene/KsAnchors.h"
#include "scene/KsCursorManager.h"
#include "scene/KsDefaultSceneEventHandler.h"
#include "scene/KsDefaultViewEventHandler.h"
#include "scene/KsDragEvents.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsItemEventHandler.h"
#include "scene/KsMouseEvents.h"
#include "scene/KsWindowEvents.h"
#include "user/User.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "window/KsWindow.h"

namespace {

constexpr int kDefaultIconId = 101;
// The same 12-pixel margin serves the shadow image's nine-grid and the background frame's.
constexpr int kShadowImageMargin = 12;

// Factory stored in the class record.
KsRttiObject* CreateWindow() { return new KsFrameWindow(); }

KsColor DefaultBackground() { return KsColor(143, 201, 151, 245); }

// The WM_SIZE kinds after which the window fills its area: maximised, and another window's.
bool FillsItsArea(int sizeType) { return sizeType == SIZE_MAXIMIZED || sizeType == 3; }

}  // namespace

const ClassRecord* KsFrameWindow::staticClassRecord() {
  // Built once, on the first call, and shared by every later call.
  static const ClassRecord* record = new ClassRecord("KsFrameWindow", ksTypeId("FWOW"), &CreateWindow,
                                                     KsWidgetItem::staticClassRecord(), sizeof(KsFrameWindow));
  return record;
}

KsFrameWindow::KsFrameWindow(KsObject* parent) : KsWidgetItem(nullptr), KsObject(parent) {
  setAttribute(Resizable);
  // Sizes the item from m_geometry's starting value before any layer exists.
  setRect(KsRectF(0, 0, m_geometry.width(), m_geometry.height()));
  setCaptionArea(CaptionArea);
  setObjectName(KsString(u"frameWindow"));
  setFlag(Movable);
  setFlag(AcceptsHover, false);

  // The scene and the view both take this window as their KsObject parent. The view's callbacks
  // are registered before the layers are built, and the full layer is added to the scene only
  // after it is built.
  m_scene = new KsGraphicsScene(this);
  m_scene->setEventHandler(new KsDefaultSceneEventHandler());
  m_scene->setOwnsItems(true);
  m_view = new KsGraphicsView(m_scene, this);
  m_view->setEventHandler(new KsDefaultViewEventHandler());
  registerViewCallbacks();
  buildLayers();

  setObjectName(KsString(u"window"));
  m_title = KsString(u"Ferrow Engine");
  m_iconId = kDefaultIconId;
  background()->setFillColor(DefaultBackground());
  // The native window moves itself; the item stays where it is.
  eventHandler()->connect(KsDragMoveEvent::staticClassRecord(), [this](KsGraphicsItem*, KsEvent* event) {
    if (winId() != nullptr) event->accept();
  });
  m_scene->addItem(m_fullContentLayer);
  // Registers this window with its own scene as the frame window.
  m_scene->setRoleItem(KsGraphicsScene::FrameWindowItem, this);
}

KsFrameWindow::~KsFrameWindow() {
  // The scene deletes the layers when the KsObject part deletes it; the window item and its
  // content go with the item part.
  if (m_scene != nullptr && KsGraphicsItem::scene() == m_scene) m_scene->removeItem(this);
}

const ClassRecord* KsFrameWindow::classRecord() const { return staticClassRecord(); }

KsString KsFrameWindow::itemPath() const {
  char text[32];
  // Uses the address of the KsGraphicsItem part, which can differ from other base addresses under
  // multiple inheritance. Thirty-two characters hold 'w', up to 16 hex digits and the terminator.
  std::snprintf(text, sizeof text, "w%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(static_cast<const KsGraphicsItem*>(this))));
  return KsString(text);
}

// Stacks the layers. The shadow border is drawn without its centre, so only a ring shows, and it
// fills the full layer. The content layer fills the full layer inset by m_shadowMargin, so the
// ring shows in that margin. Inside the content layer the background frame sits at z 1 and the
// window item at z 2. The popup layer is a child of the window at z 3 and fills it.
void KsFrameWindow::buildLayers() {
  m_fullContentLayer = new KsGraphicsItem();
  m_fullContentLayer->setObjectName(KsString(u"_fullcontentlayer"));
  m_fullContentLayer->setGeometry(0, 0, m_geometry.width(), m_geometry.height());

  m_border = new KsGraphicsMarginsPixmapItem(m_fullContentLayer);
  m_border->setObjectName(KsString(u"border"));
  m_border->setZValue(1);
  m_border->setPixmap(KsString(u"ksgui:shadow.png"));
  m_border->setMargins(KsMargins(kShadowImageMargin, kShadowImageMargin, kShadowImageMargin, kShadowImageMargin));
  m_border->setDrawCentre(false);
  m_border->anchors()->setFill(m_fullContentLayer);

  m_contentLayer = new KsGraphicsItem(m_fullContentLayer);
  m_contentLayer->setObjectName(KsString(u"contentcontainerlayer"));
  m_contentLayer->anchors()->setFill(m_fullContentLayer);
  m_contentLayer->anchors()->setMargins(m_shadowMargin);

  KsGraphicsFrameItem* frame = background();
  frame->setParentItem(m_contentLayer);
  frame->setZValue(1);
  frame->setMargins(KsMargins(kShadowImageMargin, kShadowImageMargin, kShadowImageMargin, kShadowImageMargin));
  frame->setRepaintOnStateChange(false);

  setParentItem(m_contentLayer);
  setZValue(2);
  anchors()->setFill(m_contentLayer);

  m_popupLayer = new KsGraphicsItem(this);
  m_popupLayer->setObjectName(KsString(u"popupLayer"));
  m_popupLayer->setZValue(3);
  m_popupLayer->anchors()->setFill(this);
}

void KsFrameWindow::registerViewCallbacks() {
  // Each callback runs from the view's event handler; hit tests and non-client-to-client moves
  // mark this window as the one that took the event.
  KsViewEventHandler* handler = m_view->eventHandler();
  // Resizes, moves and shows go on to the window item once the window has followed them.
  handler->registerCallback(KsResizeEvent::staticClassRecord(), [this](KsGraphicsView*, KsEvent* event) {
    onResize(static_cast<KsResizeEvent*>(event));
  });
  handler->registerCallback(KsMoveEvent::staticClassRecord(), [this](KsGraphicsView*, KsEvent* event) {
    onMove(static_cast<KsMoveEvent*>(event));
  });
  handler->registerCallback(KsWinOnShowEvent::staticClassRecord(), [this](KsGraphicsView*, KsEvent* event) {
    onShow(static_cast<KsWinOnShowEvent*>(event));
  });
  handler->registerCallback(KsNcHitTestEvent::staticClassRecord(), [this](KsGraphicsView*, KsEvent* event) {
    auto* hit = static_cast<KsNcHitTestEvent*>(event);
    hit->setResult(hitTest(hit));
    hit->setAcceptedBy(this);
    hit->accept();
  });
  handler->registerCallback(KsMouseNcToClientEvent::staticClassRecord(), [this](KsGraphicsView*, KsEvent* event) {
    // When a cursor manager exists, the cursor shape is set to 0.
    if (KsCursorManager* cursors = KsCursorManager::instance()) cursors->setCursorShape(0);
    static_cast<KsSceneEvent*>(event)->setAcceptedBy(this);
    event->accept();
  });
}

// Showing and closing.

HWND KsFrameWindow::winId() const {
  // Null until the view has a native window with a handle.
  const KsWindow* window = m_view->window();
  return window != nullptr ? window->winId() : nullptr;
}

void KsFrameWindow::show(int showCommand) {
  // Read before showing, so finalMessage is connected only when this call creates the native
  // window.
  const bool makesWindow = winId() == nullptr;
  // A window closed before shows its content again.
  if (showCommand != SW_HIDE) setVisible(true);
  m_view->show(showCommand, m_geometry);
  if (makesWindow && winId() != nullptr) m_view->window()->finalMessage.connect(this, &KsFrameWindow::onWindowDestroyed);
}

// Without a native window the teardown runs at once. With one, finalMessage is disconnected and
// then connected again, so it runs onWindowDestroyed once, when destroy completes.
void KsFrameWindow::close() {
  setVisible(false);
  KsWindow* window = m_view->window();
  if (window == nullptr || window->winId() == nullptr) {
    onWindowDestroyed();
    return;
  }
  window->finalMessage.disconnect(this);
  window->finalMessage.connect(this, &KsFrameWindow::onWindowDestroyed);
  window->destroy();
}

void KsFrameWindow::onWindowDestroyed() {
  // Drops every finalMessage connection before the object may be queued for deletion.
  if (KsWindow* window = m_view->window()) window->finalMessage.disconnectAll();
  if (testAttribute(DeleteOnClose)) deleteLater(this);
}

// Geometry and looks.

void KsFrameWindow::setGeometry(int x, int y, int width, int height) { setGeometry(KsRect(x, y, width, height)); }

// With a native window, the layers follow later through onResize; without one, the full layer is
// resized at once.
void KsFrameWindow::setGeometry(const KsRect& rect) {
  m_geometry = rect;
  if (winId() != nullptr) {
    m_view->window()->setGeometry(rect);
  } else {
    m_fullContentLayer->setGeometry(0, 0, rect.width(), rect.height());
  }
}

// Keeps the current position and changes only the size.
void KsFrameWindow::resize(const KsSize& size) { setGeometry(m_geometry.left, m_geometry.top, size.width, size.height); }

void KsFrameWindow::setTitle(const KsString& title) {
  m_title = title;
  if (winId() != nullptr) m_view->window()->setTitle(title);
}

void KsFrameWindow::setIcon(int resourceId) {
  m_iconId = resourceId;
  if (winId() != nullptr) m_view->window()->setIcon(resourceId);
}

void KsFrameWindow::setAttribute(int attribute, bool on) {
  // Values outside 0 to kAttributeCount - 1 are ignored, and testAttribute reports them as off.
  if (attribute >= 0 && attribute < kAttributeCount) m_attributes.set(static_cast<std::size_t>(attribute), on);
}

bool KsFrameWindow::testAttribute(int attribute) const {
  return attribute >= 0 && attribute < kAttributeCount && m_attributes.test(static_cast<std::size_t>(attribute));
}

void KsFrameWindow::setBackgroundColor(const KsColor& color) { background()->setFillColor(color); }

// The native window's notifications.

void KsFrameWindow::onResize(KsResizeEvent* event) {
  m_fullContentLayer->setGeometry(0, 0, event->size().width, event->size().height);
  m_geometry = event->windowRect();
  KsAnchors* anchors = m_contentLayer->anchors();
  const double margin = FillsItsArea(event->sizeType()) ? 0 : m_shadowMargin;
  anchors->setLeftMargin(margin);
  anchors->setTopMargin(margin);
  anchors->setRightMargin(margin);
  anchors->setBottomMargin(margin);
  if (FillsItsArea(event->sizeType())) {
    m_contentLayer->setFlag(ClipsChildrenToShape, false);
    m_border->hide();
    return;
  }
  if (m_cornerRadius != 0) {
    m_contentLayer->setFlag(ClipsChildrenToShape);
    // The rounded region is built from the content layer's bounding rect after its margins change
    // above.
    const KsRegion rounded(m_contentLayer->boundingRect().toRect(), m_cornerRadius, m_cornerRadius);
    m_contentLayer->setClipRegion(&rounded);
  } else {
    m_contentLayer->setFlag(ClipsChildrenToShape, false);
  }
  m_border->show();
}

void KsFrameWindow::onMove(KsMoveEvent* event) { m_geometry = event->rect(); }

// Applies the title, icon and geometry stored while no window existed. A window that is not
// resizable loses its thick frame and maximise box through its style bits.
void KsFrameWindow::onShow(KsWinOnShowEvent* event) {
  KsWindow* window = event->window();
  if (window == nullptr || event->showCommand() == SW_HIDE) return;
  window->setTitle(m_title);
  window->setIcon(m_iconId);
  window->setGeometry(m_geometry);
  if (m_centerOnShow) window->centerOn(nullptr);
  if (!testAttribute(Resizable)) {
    const HWND handle = window->winId();
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
    SetWindowLongPtrW(handle, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MAXIMIZEBOX));
  }
}

// Hit test.

std::intptr_t KsFrameWindow::hitTest(KsNcHitTestEvent* event) {
  // A maximised window reports client everywhere, so it cannot be resized from its edges.
  if (event->window() != nullptr && IsZoomed(event->window())) return HTCLIENT;
  const int b = testAttribute(Resizable) ? kResizeBorder : 0;
  if (b > 0) {
    const int w = event->windowRect().width();
    const int h = event->windowRect().height();
    const int grip = kSizeGripExtra;
    // The first entry whose inclusive area holds the point wins. The bottom-right grip reaches
    // kSizeGripExtra further than the border but comes after the left, top and right strips, so
    // HTRIGHT wins where the two overlap; the grip wins over HTBOTTOM and over the inside of the
    // window.
    const struct {
      KsRect area;
      std::intptr_t code;
    } borders[] = {
        {KsRect::fromEdges(0, 0, b - 1, b - 1), HTTOPLEFT},
        {KsRect::fromEdges(0, b, b - 1, h - 1 - b), HTLEFT},
        {KsRect::fromEdges(w - b, 0, w - 1, b - 1), HTTOPRIGHT},
        {KsRect::fromEdges(w - b, b, w - 1, h - 1 - b), HTRIGHT},
        {KsRect::fromEdges(b, 0, w - 1 - b, b - 1), HTTOP},
        {KsRect::fromEdges(0, h - b, b - 1, h - 1), HTBOTTOMLEFT},
        {KsRect::fromEdges(w - b - grip, h - b - grip, w - 1, h - 1), HTBOTTOMRIGHT},
        {KsRect::fromEdges(b, h - b, w - 1 - b, h - 1), HTBOTTOM},
    };
    for (const auto& border : borders) {
      if (border.area.contains(event->windowPos())) return border.code;
    }
  }
  // Off the borders, only a movable window can report a caption.
  return hasFlag(Movable) && isCaptionAt(event) ? HTCAPTION : HTCLIENT;
}

// Maps the event to view coordinates before asking which item is under it, then walks from that
// item up through its parents. The first widget set to CaptionArea or ClientArea decides; items
// that are not widgets, and any other mode, pass the question upward. The constructor gives the
// window item CaptionArea, so a walk that reaches it without an earlier answer reports a caption.
bool KsFrameWindow::isCaptionAt(KsNcHitTestEvent* event) const {
  event->mapToView(m_view);
  for (KsGraphicsItem* item = event->receiver(m_scene); item != nullptr; item = item->parentItem()) {
    const auto* widget = ksCast<KsWidgetItem>(item);
    if (widget == nullptr) continue;
    if (widget->captionMode() == CaptionArea) return true;
    if (widget->captionMode() == ClientArea) return false;
  }
  return false;
}
