/*
 * Builds the two-page prompt and switches it between confirm and retry through setMode. The
 * confirm button hides the window and calls the control. The check thread's WM_UNINSTALL_RETRY
 * brings the window back in retry mode, where the same button, relabelled, asks the control again.
 * WM_UNINSTALL_CLOSE_PROMPT, cancel and the close button each close the window.
 */
#include "VeyoPromptWindow.h"

#include "UninstallMessages.h"
#include "VeyoUninstallControl.h"
#include "VeyoWindowParts.h"
#include "core/KsEventSignalDispatch.h"
#include "paint/KsTextStyle.h"
#include "scene/KsAnchors.h"
#include "scene/KsMouseEvents.h"
#include "scene/KsWindowEvents.h"
#include "user/Placement.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsGraphicsPixmapItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsPushButton.h"

using namespace veyo_window;

namespace {

constexpr int kHeaderHeight = 34;
constexpr int kRetryHeight = 200;
constexpr char16_t kRetryText[] =
    u"检测到Veyo正在运行，卸载无法继续！\n\n请关闭Veyo，并单击[重试]。\n或者单击[取消]退出卸载。";

// Factory handed to the class record, so the window can be created from its type.
KsRttiObject* MakePromptWindow() { return new VeyoPromptWindow(); }

}  // namespace

// Built on first use and kept for the life of the process; it ties the class name to the factory
// and to the base window's record.
const ClassRecord* VeyoPromptWindow::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("VeyoPromptWindow", ksTypeId("VCWW"), &MakePromptWindow,
                                                     KsFrameWindow::staticClassRecord(), sizeof(VeyoPromptWindow));
  return record;
}

const ClassRecord* VeyoPromptWindow::classRecord() const { return staticClassRecord(); }

VeyoPromptWindow::VeyoPromptWindow() : KsFrameWindow(nullptr) {
  setUpWindow(this, kWidth, kHeight);

  auto* background = new KsGraphicsMarginsPixmapItem(this);
  background->setPixmap(KsString(u"uninstall:background.png"));
  background->setMargins(KsMargins(1, 33, 1, 0));
  background->anchors()->setFill(this);

  buildHeader();
  buildPages();
  buildButtons();
  // Must come after buildPages and buildButtons, because setMode shows and hides the pages and
  // retry mode relabels the confirm button.
  setMode(Confirm);

  eventSignals()->connect(KsWindowEvent::staticClassRecord(), this, &VeyoPromptWindow::onWindowMessage);
  eventSignals()->connect(KsResizeEvent::staticClassRecord(), this, &VeyoPromptWindow::onResized);
}

// The buttons lie in the header, whose top and right edges are the window's.
void VeyoPromptWindow::buildHeader() {
  m_header = new KsGraphicsPixmapItem(this);
  m_header->setHeight(kHeaderHeight);
  anchorToEdges(m_header, this, false);

  KsGraphicsPixmapItem* icon = makeImage(m_header, u"Veyo5.png");
  anchorTopLeft(icon, m_header, 15, 5);
  KsGraphicsSimpleTextItem* title = makeText(m_header, u"软件卸载", KsTextStyle::Bold, kWhite, 12);
  title->anchors()->setLeft(rightOf(icon));
  title->anchors()->setLeftMargin(5);
  title->anchors()->setVerticalCenter(verticalCentreOf(icon));
  title->anchors()->setVerticalCenterOffset(2);

  const CaptionButtons buttons = makeCaptionButtons(m_header);
  m_closeButton = buttons.close;
  m_closeButton->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), this,
                                         &VeyoPromptWindow::onCloseClicked);
  m_minimiseButton = buttons.minimise;
  m_minimiseButton->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), this,
                                            &VeyoPromptWindow::onMinimiseClicked);
}

void VeyoPromptWindow::buildPages() {
  m_content = new KsGraphicsItem(this);
  m_content->anchors()->setTop(bottomOf(m_header));
  m_content->anchors()->setLeft(leftOf(this));
  m_content->anchors()->setRight(rightOf(this));
  m_content->anchors()->setBottom(bottomOf(this));

  // Both pages fill the same content area, one pixel in from the top and right; setMode shows one
  // and hides the other.
  auto makePage = [this] {
    auto* page = new KsGraphicsPixmapItem(m_content);
    page->anchors()->setFill(m_content);
    page->anchors()->setTopMargin(1);
    page->anchors()->setRightMargin(1);
    return page;
  };

  m_confirmPage = makePage();
  KsGraphicsPixmapItem* confirmIcon = makeImage(m_confirmPage, u"icon.png");
  anchorTopLeft(confirmIcon, m_confirmPage, 43, 32);
  KsGraphicsSimpleTextItem* question = makeText(m_confirmPage, u"确定卸载Veyo吗？", 0, KsTextStyle().color(), 12);
  question->anchors()->setLeft(rightOf(confirmIcon));
  question->anchors()->setLeftMargin(16);
  question->anchors()->setVerticalCenter(verticalCentreOf(confirmIcon));

  m_retryPage = makePage();
  auto* retryIcon = new KsGraphicsMarginsPixmapItem(m_retryPage);
  retryIcon->setPixmap(KsString(u"uninstall:icon.png"));
  anchorTopLeft(retryIcon, m_retryPage, 33, 32);
  KsGraphicsSimpleTextItem* advice = makeText(m_retryPage, kRetryText, 0, KsTextStyle().color(), 12);
  advice->anchors()->setTop(topOf(m_retryPage));
  advice->anchors()->setTopMargin(30);
  advice->anchors()->setLeft(rightOf(retryIcon));
  advice->anchors()->setLeftMargin(10);
}

void VeyoPromptWindow::buildButtons() {
  // Cancel closes the window, just as the close button does.
  m_cancelButton = makeTextButton(this, u"取消");
  m_cancelButton->anchors()->setMargins(10);
  m_cancelButton->anchors()->setRight(rightOf(this));
  m_cancelButton->anchors()->setBottom(bottomOf(this));
  m_cancelButton->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), this,
                                          &VeyoPromptWindow::onCloseClicked);

  m_confirmButton = makeTextButton(this, u"确定");
  // Placed to the left of cancel and centred on it vertically.
  m_confirmButton->anchors()->setRight(leftOf(m_cancelButton));
  m_confirmButton->anchors()->setRightMargin(5);
  m_confirmButton->anchors()->setVerticalCenter(verticalCentreOf(m_cancelButton));
  m_confirmButton->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), this,
                                           &VeyoPromptWindow::onConfirmClicked);
}

void VeyoPromptWindow::setMode(int mode) {
  m_mode = mode;
  if (mode == Confirm) {
    m_confirmPage->show();
    m_retryPage->hide();
  } else if (mode == Retry) {
    // Retry mode moves the window to the top-left corner at kRetryHeight and relabels the confirm
    // button; confirm mode resets neither.
    setGeometry(0, 0, kWidth, kRetryHeight);
    m_confirmButton->setText(u"重试");
    m_confirmPage->hide();
    m_retryPage->show();
  }
}

void VeyoPromptWindow::onWindowMessage(KsGraphicsItem*, KsEvent* event) {
  const unsigned message = static_cast<KsWindowEvent*>(event)->message();
  if (message == WM_UNINSTALL_RETRY) {
    setMode(Retry);
    // The confirm click had hidden the window, so it is shown again here.
    show(SW_SHOWNORMAL);
  } else if (message == WM_UNINSTALL_CLOSE_PROMPT) {
    close();
  }
}

// The window keeps its size whatever asks for another.
void VeyoPromptWindow::onResized(KsGraphicsItem*, KsEvent*) { resize(KsSize(kWidth, kHeight)); }

void VeyoPromptWindow::onConfirmClicked(KsGraphicsItem*, KsEvent*) {
  // With no control set, the click only hides the window.
  hide();
  if (m_control != nullptr) m_control->onConfirm();
}

// Destroys the native window, which ends the first process's message loop; cancel also ends here.
void VeyoPromptWindow::onCloseClicked(KsGraphicsItem*, KsEvent*) { close(); }

void VeyoPromptWindow::onMinimiseClicked(KsGraphicsItem*, KsEvent*) { show(SW_SHOWMINIMIZED); }
