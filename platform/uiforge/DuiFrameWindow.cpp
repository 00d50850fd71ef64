/*
 * A frameless top-level window built as a QGraphicsView over its own scene. It holds one root
 * DuiWidget, kept the size of the window on every resize. Closes that come from the window system
 * are first offered to listeners as a DuiSysCommandRequest.
 */
#include "uiforge/DuiFrameWindow.h"

#include "uiforge/DuiWidget.h"

#include <QCloseEvent>
#include <QGraphicsScene>
#include <QResizeEvent>

DuiFrameWindow::DuiFrameWindow(QWidget* parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_root(new DuiWidget) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_scene->addItem(m_root);
  m_root->setParent(this);
  setScene(m_scene);
}

// The scene would delete the root too; it goes first so that no widget outlives its window.
DuiFrameWindow::~DuiFrameWindow() { delete m_root.data(); }

void DuiFrameWindow::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  // The root and the scene rect both follow the new view size from the origin, so scene
  // coordinates match view coordinates and nothing scrolls.
  const QRectF area(QPointF(0, 0), QSizeF(event->size()));
  if (m_root) m_root->setGeometry(area);
  m_scene->setSceneRect(area);
}

void DuiFrameWindow::closeEvent(QCloseEvent* event) {
  // Only spontaneous closes, from the window system, are asked about; a close() called from code
  // goes straight through.
  if (event->spontaneous()) {
    DuiSysCommandRequest request(DuiSysCommandRequest::Close, this);
    emit sysCommandRequested(&request);
    // If no listener accepted the request during the signal, the close is ignored and the window
    // stays open.
    if (!request.isAccepted()) {
      event->ignore();
      return;
    }
  }
  QGraphicsView::closeEvent(event);
}
