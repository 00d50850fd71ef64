#pragma once
// A frameless top-level window that shows a scene with one root widget, which always fills the
// window. With a parent widget it stays a window of its own and dies with the parent.

#include "uiforge/DuiWidget.h"

#include <QGraphicsView>
#include <QPointer>

class DuiFrameWindow : public QGraphicsView {
  Q_OBJECT

 public:
  explicit DuiFrameWindow(QWidget* parent = nullptr);
  ~DuiFrameWindow() override;

  Q_INVOKABLE DuiWidget* rootWidget() const { return m_root.data(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QGraphicsScene* m_scene;
  QPointer<DuiWidget> m_root;
};
