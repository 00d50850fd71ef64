/*
 * A tooltip window that holds one QLabel inside a 4-pixel margin, with a pale yellow background
 * and black text. forceShowToolTip sets the text, sizes the window to fit it, places it with
 * defaultPosition and shows it on top without activating it.
 */
#include "uiforge/DuiTextToolTip.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int kMargin = 4;
const QPoint kCursorOffset(16, 16);
}  // namespace

DuiTextToolTip::DuiTextToolTip(QWidget* parent) : QWidget(parent), m_label(new QLabel(this)) {
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  // Showing without activation leaves keyboard focus in the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(255, 255, 225));
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->addWidget(m_label);
}

DuiTextToolTip::~DuiTextToolTip() = default;

void DuiTextToolTip::setTargetWidget(QGraphicsWidget* target) { m_target = target; }

QString DuiTextToolTip::text() const { return m_label->text(); }

void DuiTextToolTip::forceShowToolTip(const QString& text) {
  m_label->setText(text);
  // Sized before it is moved and shown, so the window fits the new text.
  adjustSize();
  move(defaultPosition());
  show();
  raise();
}

void DuiTextToolTip::forceHideTooltip() { hide(); }

QPoint DuiTextToolTip::defaultPosition() const {
  QGraphicsScene* scene = m_target ? m_target->scene() : nullptr;
  // The target is held by a QPointer, so a deleted target, or one whose scene has no view, falls
  // back to the mouse position.
  if (scene && !scene->views().isEmpty()) {
    QGraphicsView* view = scene->views().first();
    // The target's scene rectangle is mapped into the first view, and the point one pixel below
    // its bottom-left corner is turned into global screen coordinates.
    const QRect inView = view->mapFromScene(m_target->sceneBoundingRect()).boundingRect();
    return view->viewport()->mapToGlobal(inView.bottomLeft() + QPoint(0, 1));
  }
  // Otherwise the tooltip goes 16 pixels right of and 16 pixels below the cursor.
  return QCursor::pos() + kCursorOffset;
}
