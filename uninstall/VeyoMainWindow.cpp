/*
 * Builds the progress window of a removal and turns the cleaner's posted messages into what it
 * shows. A progress message goes through onProgress into appendLog, which joins lines in pairs,
 * and then into flushLog. flushLog adds items to the column until it holds kMaxLogItems, then
 * keeps the newest text in m_lastItemText. frameDue and showFrame lay out that text and paint the
 * scene at most once per kFrameMs, while a ticker nudges the bar between steps. The finished
 * message stops the ticker and flushes what is pending, then either hides the list or rewrites it
 * through showLeft with what onLeft gathered.
 */
#include "VeyoMainWindow.h"

#include <algorithm>
#include <chrono>

#include "ProgressPayloads.h"
#include "SetupLog.h"
#include "UninstallMessages.h"
#include "VeyoWindowParts.h"
#include "core/KsEventSignalDispatch.h"
#include "paint/KsPixmap.h"
#include "paint/KsTextStyle.h"
#include "resource/KsUrl.h"
#include "scene/KsAnchors.h"
#include "scene/KsColumnPositioner.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsMouseEvents.h"
#include "scene/KsWindowEvents.h"
#include "user/Painting.h"
#include "user/Placement.h"
#include "user/User.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsGraphicsPixmapItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsProgressBar.h"
#include "widgets/KsPushButton.h"
#include "widgets/KsScrollArea.h"

using namespace veyo_window;

namespace {

constexpr int kHeaderHeight = 50;
constexpr char16_t kRemoving[] = u"正在卸载";
const KsColor kLogColour(102, 102, 102, 255);
// The list's lines wrap this much short of its width.
constexpr double kLogWrapInset = 10;
// Between the end text and the list of what was left.
constexpr double kLeftListGap = 8;

// Factory handed to the class record, so the window can be created from its type.
KsRttiObject* MakeMainWindow() { return new VeyoMainWindow(); }

// A path as one line of the list: a line feed or other control character in a name (C0, DEL or C1,
// whose U+0085 is a line break too) is shown escaped ("\n", "\x1b", "\x85"), never as a break
// that would make it look like two entries.
KsString OneLine(const std::u16string& text) {
  std::u16string line;
  for (const char16_t c : text) {
    // Printable ASCII and everything above U+009F pass through unchanged. What reaches the escapes
    // is C0, DEL or C1, all below 0x100, so two hex digits always cover it: U+001B becomes "\x1b".
    if ((c >= 0x20 && c < 0x7F) || c > 0x9F) {
      line += c;
    } else if (c == u'\n') {
      line += u"\\n";
    } else if (c == u'\r') {
      line += u"\\r";
    } else if (c == u'\t') {
      line += u"\\t";
    } else {
      static constexpr char16_t kHex[] = u"0123456789abcdef";
      line += u"\\x";
      line += kHex[(c >> 4) & 0xF];
      line += kHex[c & 0xF];
    }
  }
  return KsString(line.data(), static_cast<int>(line.size()));
}

// Starts from the item's current style and overrides only the style flags, colour and pixel size,
// so its other attributes stay.
KsTextStyle StyleOf(KsGraphicsSimpleTextItem* item, int style, const KsColor& colour, int pixelSize) {
  KsTextStyle textStyle = item->textStyle();
  textStyle.setStyle(style);
  textStyle.setColor(colour);
  textStyle.setPixelSize(pixelSize);
  return textStyle;
}

}  // namespace

// Built on first use and kept for the life of the process; it ties the class name to the factory
// and to the base window's record.
const ClassRecord* VeyoMainWindow::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("VeyoMainWindow", ksTypeId("VCWW"), &MakeMainWindow,
                                                     KsFrameWindow::staticClassRecord(), sizeof(VeyoMainWindow));
  return record;
}

const ClassRecord* VeyoMainWindow::classRecord() const { return staticClassRecord(); }

VeyoMainWindow::VeyoMainWindow() : KsFrameWindow(nullptr) {
  setUpWindow(this, kWidth, kHeight);
  // A fully transparent background, so only the body image is drawn.
  setBackgroundColor(KsColor(0, 0, 0, 0));

  m_body = makeImage(this, u"uninstall_bk.png");
  m_body->anchors()->setFill(this);
  buildHeader();
  buildPanel();

  eventSignals()->connect(KsWindowEvent::staticClassRecord(), this, &VeyoMainWindow::onWindowMessage);
  eventSignals()->connect(KsResizeEvent::staticClassRecord(), this, &VeyoMainWindow::onResized);
  // The bar creeps from the moment the window exists, before any progress message arrives; only
  // onFinished stops it.
  m_ticker.timeout.connect(this, &VeyoMainWindow::onTick);
  m_ticker.start(kTickMs);
  // Only frameDue starts this timer, and showFrame stops it again, so it fires at most once for
  // each deferred frame.
  m_frameTimer.timeout.connect(this, &VeyoMainWindow::showFrame);
}

// The buttons lie in the header, whose top and right edges are the body's.
void VeyoMainWindow::buildHeader() {
  auto* header = new KsGraphicsMarginsPixmapItem(m_body);
  header->setMargins(KsMargins(2, 0, 2, 0));
  header->setHeight(kHeaderHeight);
  anchorToEdges(header, m_body, false);
  m_header = header;

  KsGraphicsPixmapItem* logo = makeImage(m_header, u"Veyo.png");
  anchorTopLeft(logo, m_header, 18, 8);
  KsGraphicsPixmapItem* name = makeImage(m_header, u"Veyo5.png");
  name->anchors()->setLeft(rightOf(logo));
  name->anchors()->setLeftMargin(2);
  name->anchors()->setTop(topOf(m_header));
  name->anchors()->setTopMargin(14);

  const CaptionButtons buttons = makeCaptionButtons(m_header);
  m_closeButton = buttons.close;
  // Closing stays disabled until onFinished, so the window cannot be dismissed during the removal.
  m_closeButton->setEnabled(false);
  m_closeButton->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), this,
                                         &VeyoMainWindow::onCloseClicked);
  m_minimiseButton = buttons.minimise;
  m_minimiseButton->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), this,
                                            &VeyoMainWindow::onMinimiseClicked);
}

void VeyoMainWindow::buildPanel() {
  KsGraphicsPixmapItem* panel = makeImage(m_body, u"uninstall_bk.png");
  panel->anchors()->setTop(bottomOf(m_header));
  panel->anchors()->setLeft(leftOf(m_body));
  panel->anchors()->setRight(rightOf(m_body));
  panel->anchors()->setBottom(bottomOf(m_body));

  buildProgressBar(panel);

  // Wired to the same close handler as the close button, and likewise enabled only by onFinished.
  m_okButton = makeTextButton(panel, u"确定");
  m_okButton->setStateImage(KsGraphicsFrameItem::Focus, u"uninstall:button_foucs.png");
  m_okButton->setStateImage(KsGraphicsFrameItem::Disabled, u"uninstall:button_disable.png");
  m_okButton->anchors()->setRight(rightOf(panel));
  m_okButton->anchors()->setRightMargin(10);
  m_okButton->anchors()->setBottom(bottomOf(panel));
  m_okButton->anchors()->setBottomMargin(5);
  m_okButton->setEnabled(false);
  m_okButton->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), this, &VeyoMainWindow::onCloseClicked);

  // Hidden until the end. It sits below the bar, in the place where the log frame begins, which is
  // why showLeft moves the frame below it.
  m_statusText = makeText(panel, kRemoving, KsTextStyle::Bold, KsTextStyle().color(), 14);
  m_statusText->anchors()->setTop(bottomOf(m_progressBar));
  m_statusText->anchors()->setTopMargin(20);
  m_statusText->anchors()->setLeft(leftOf(panel));
  m_statusText->anchors()->setLeftMargin(42);
  m_statusText->hide();

  auto* logFrame = new KsGraphicsMarginsPixmapItem(panel);
  m_logFrame = logFrame;
  logFrame->anchors()->setTop(bottomOf(m_progressBar));
  logFrame->anchors()->setTopMargin(12);
  logFrame->anchors()->setLeft(leftOf(panel));
  logFrame->anchors()->setRight(rightOf(panel));
  logFrame->anchors()->setBottom(bottomOf(panel));
  // Leaves the bottom strip free for the OK button.
  logFrame->anchors()->setBottomMargin(48);

  m_logList = new KsScrollArea(logFrame);
  m_logList->background()->hide();
  m_logColumn = new KsColumnPositioner();
  m_logList->setContentItem(m_logColumn);
  m_logList->anchors()->setFill(logFrame);
  m_logList->anchors()->setLeftMargin(32);
}

void VeyoMainWindow::buildProgressBar(KsGraphicsItem* panel) {
  m_progressBar = new KsProgressBar(panel);
  m_progressBar->setChunkMargins(0, 0, 0, 0);
  m_progressBar->background()->setStatePixmap(KsGraphicsFrameItem::Normal, KsString(u"uninstall:progressbar_bk.png"));
  m_progressBar->setChunkImage(u"uninstall:progressbar.png");
  // The bar is exactly as tall as its background image.
  m_progressBar->setHeight(KsPixmap::fromUrl(KsUrl("uninstall:progressbar_bk.png")).height());
  anchorToEdges(m_progressBar, panel, false);
  m_progressBar->setFlag(KsGraphicsItem::AcceptsHover, false);
  m_progressBar->setFlag(KsGraphicsItem::Focusable, false);
  m_progressBar->setAcceptedMouseButton(KsMouseEvent::LeftButton | KsMouseEvent::RightButton | KsMouseEvent::MiddleButton,
                                        false);
  m_progressBar->setCaptionArea(CaptionArea);

  m_stepText = makeText(m_progressBar, kRemoving, KsTextStyle::Bold, kWhite, 12);
  m_stepText->anchors()->setLeft(leftOf(m_progressBar));
  m_stepText->anchors()->setLeftMargin(18);
  m_stepText->anchors()->setVerticalCenter(verticalCentreOf(m_progressBar));
  m_stepText->anchors()->setVerticalCenterOffset(2);

  KsGraphicsPixmapItem* arrow = makeImage(m_progressBar, u"arrow.png");
  arrow->anchors()->setLeft(rightOf(m_stepText));
  arrow->anchors()->setLeftMargin(5);
  arrow->anchors()->setVerticalCenter(verticalCentreOf(m_progressBar));

  // Starts in the plain style; onFinished moves the bold from the step text to this one.
  m_doneText = makeText(m_progressBar, u"完成", 0, kWhite, 12);
  m_doneText->anchors()->setLeft(rightOf(arrow));
  m_doneText->anchors()->setLeftMargin(5);
  m_doneText->anchors()->setVerticalCenter(verticalCentreOf(m_stepText));
}

void VeyoMainWindow::appendLog(const KsString& text) {
  // Lines are batched two to an item. After "a" the pending text is "a"; after "b" it is "a\nb",
  // the counter reaches 2, and a single item is made. An odd last line waits for the flushLog in
  // onFinished.
  ++m_pendingLines;
  if (!m_pendingLog.isEmpty()) m_pendingLog.append(u'\n');
  m_pendingLog.append(text);
  if (m_pendingLines > 1) {
    m_pendingLines = 0;
    flushLog();
  }
}

void VeyoMainWindow::flushLog() {
  if (m_pendingLog.isEmpty()) return;
  // Once the column is full, no new items are made. Each new pair replaces the text meant for item
  // kMaxLogItems - 1 (the 200th), and its layout waits for the next frame.
  if (static_cast<int>(m_logColumn->children().size()) >= kMaxLogItems) {
    // Only the text it holds at the next frame is ever seen.
    m_lastItemText = m_pendingLog;
    frameDue();
  } else {
    auto* line = new KsGraphicsSimpleTextItem(m_logColumn);
    line->setColor(kLogColour);
    setLine(line, m_pendingLog);
  }
  m_pendingLog = KsString();
}

void VeyoMainWindow::setLine(KsGraphicsSimpleTextItem* line, const KsString& text) {
  // Lays the text out at the list's width minus kLogWrapInset, so long paths wrap; the rect takes
  // the wrapped height.
  const KsRectF rect = line->textStyle().boundingRect(text, m_logList->width() - kLogWrapInset);
  line->setTextAndRect(text, rect);
}

void VeyoMainWindow::applyLastItemText() {
  // The text is set only once the column holds kMaxLogItems items, so index kMaxLogItems - 1
  // exists. It is cleared after use, so a later frame does not lay it out again.
  if (m_lastItemText.isEmpty()) return;
  setLine(static_cast<KsGraphicsSimpleTextItem*>(m_logColumn->children()[kMaxLogItems - 1]), m_lastItemText);
  m_lastItemText = KsString();
}

std::vector<KsString> VeyoMainWindow::logLines() const {
  std::vector<KsString> lines;
  for (KsGraphicsItem* item : m_logColumn->children()) {
    lines.push_back(static_cast<KsGraphicsSimpleTextItem*>(item)->text());
  }
  // Pending text exists only when the column is full, so back() always has an element.
  if (!m_lastItemText.isEmpty()) lines.back() = m_lastItemText;
  return lines;
}

void VeyoMainWindow::frameDue() {
  // Paints at once when a full frame has passed since the last one. Otherwise, one timer stands
  // for every call made until it fires.
  if (std::chrono::steady_clock::now() - m_lastFrame >= std::chrono::milliseconds(kFrameMs)) {
    showFrame();
  } else if (!m_frameTimer.isActive()) {
    // Fires once the messages stop coming: timers go after posted messages.
    m_frameTimer.start(kFrameMs);
  }
}

void VeyoMainWindow::showFrame() {
  // This frame covers any pending timer, so the timer is stopped.
  m_frameTimer.stop();
  m_lastFrame = std::chrono::steady_clock::now();
  applyLastItemText();
  view()->scene()->flush();
  // What UpdateWindow does: the update region painted at once, not after the queued messages.
  const HWND window = winId();
  RECT dirty{};
  // Skipped when the window is hidden, minimised, or has nothing invalid; only frames that
  // actually sent WM_PAINT are counted.
  if (IsWindowVisible(window) && !IsIconic(window) && GetUpdateRect(window, &dirty, FALSE)) {
    SendMessageW(window, WM_PAINT, 0, 0);
    ++m_framesPainted;
  }
}

void VeyoMainWindow::onWindowMessage(KsGraphicsItem*, KsEvent* event) {
  // Any other window message is ignored here.
  auto* message = static_cast<KsWindowEvent*>(event);
  if (message->message() == WM_UNINSTALL_PROGRESS) {
    onProgress(message->wParam(), message->lParam());
  } else if (message->message() == WM_UNINSTALL_LEFT) {
    onLeft(message->wParam(), message->lParam());
  } else if (message->message() == WM_UNINSTALL_FINISHED) {
    onFinished();
  }
}

// Only a payload the view posted is read, and it is freed here.
void VeyoMainWindow::onProgress(std::uintptr_t wParam, std::intptr_t lParam) {
  if (m_payloads == nullptr) return;
  const ProgressPayloads::Payload payload = m_payloads->take(wParam, lParam);
  if (!payload) return;
  appendLog(OneLine(*payload.text));
  // The bar never moves back: a step whose number is below where the ticker has already crept to
  // leaves the bar unchanged.
  m_progressBar->setValue(std::max(m_progressBar->value(), *payload.number));
  frameDue();
}

void VeyoMainWindow::onLeft(std::uintptr_t wParam, std::intptr_t lParam) {
  if (m_payloads == nullptr) return;
  const ProgressPayloads::Payload payload = m_payloads->take(wParam, lParam);
  if (!payload) return;
  // Every message carries the running total, so the last one received sets the count. Texts are
  // kept only for the first kMaxLeftLines.
  m_leftTotal = static_cast<int>(*payload.number);
  if (static_cast<int>(m_leftLines.size()) < kMaxLeftLines) m_leftLines.push_back(OneLine(*payload.text));
}

void VeyoMainWindow::showLeft() {
  std::vector<KsString> lines;
  const int listed = static_cast<int>(m_leftLines.size());
  // Example: a total of 250 with 199 listed gives the heading, 199 paths and a line for the other
  // 51. That is 201 lines, one more than the full column, so one item is created. The total is
  // never shown below the listed count.
  const int total = std::max(m_leftTotal, listed);
  lines.emplace_back(KsString(u"以下 ").append(KsString::number(total)).append(u" 项未能删除："));
  lines.insert(lines.end(), m_leftLines.begin(), m_leftLines.end());
  if (total > listed) lines.emplace_back(KsString(u"…及其他 ").append(KsString::number(total - listed)).append(u" 项"));
  const std::vector<KsGraphicsItem*> items = m_logColumn->children();
  // Items beyond the needed lines are deleted, the rest are reused in order, and any missing ones
  // are appended.
  for (std::size_t i = lines.size(); i < items.size(); ++i) delete items[i];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    KsGraphicsSimpleTextItem* line = nullptr;
    if (i < items.size()) {
      line = static_cast<KsGraphicsSimpleTextItem*>(items[i]);
    } else {
      line = new KsGraphicsSimpleTextItem(m_logColumn);
      line->setColor(kLogColour);
    }
    setLine(line, lines[i]);
  }
  // Below the end text, which stands where the list began.
  m_logFrame->anchors()->setTop(bottomOf(m_statusText));
  m_logFrame->anchors()->setTopMargin(kLeftListGap);
  // Back to the top, so the heading shows first.
  m_logList->scrollVertical(0.0);
}

void VeyoMainWindow::onFinished() {
  log(u"Clean finish, stop timer.");
  // The order matters. The ticker stops so nothing moves the bar after it is set to its maximum.
  // The odd pending line and any deferred last-item text are laid out here, before showLeft reuses
  // the items, so a frame timer that fires later finds nothing to write over the end list.
  m_ticker.stop();
  flushLog();
  applyLastItemText();
  // The bold moves from the step text to the done text.
  m_stepText->setTextStyle(StyleOf(m_stepText, 0, kWhite, 12));
  m_doneText->setTextStyle(StyleOf(m_doneText, KsTextStyle::Bold, kWhite, 12));
  // A removal that left something keeps the list, which then names what was left.
  if (m_leftLines.empty()) {
    m_logList->hide();
  } else {
    showLeft();
  }
  m_statusText->setText(u"卸载已完成！");
  m_statusText->show();
  // The bar is shown full, however far the steps and the ticker reached.
  m_progressBar->setValue(m_progressBar->maximum());
  m_okButton->setEnabled(true);
  m_closeButton->setEnabled(true);
}

// Adds kTickStep every kTickMs, 0.01 each 300 ms, between steps.
void VeyoMainWindow::onTick() { m_progressBar->setValue(m_progressBar->value() + kTickStep); }

// The window keeps its size whatever asks for another.
void VeyoMainWindow::onResized(KsGraphicsItem*, KsEvent*) { resize(KsSize(kWidth, kHeight)); }

// Destroys the native window, which ends the copy's message loop; the OK button ends here too.
void VeyoMainWindow::onCloseClicked(KsGraphicsItem*, KsEvent*) { close(); }

void VeyoMainWindow::onMinimiseClicked(KsGraphicsItem*, KsEvent*) { show(SW_SHOWMINIMIZED); }
