#pragma once
// A frameless top-level window that shows a scene with one root widget, which always fills the
// window. With a parent widget it stays a window of its own and dies with the parent. A close that
// the window system asks for is first offered to the handlers of sysCommandRequested, which may
// refuse it; closing it from code is not asked.

#include "uiforge/DuiSysCommandRequest.h"
#include "uiforge/DuiWidget.h"

#include <QGraphicsView>
#include <QPointer>

class DuiFrameWindow : public QGraphicsView {
  Q_OBJECT

 public:
  explicit DuiFrameWindow(QWidget* parent = nullptr);
  ~DuiFrameWindow() override;

  Q_INVOKABLE DuiWidget* rootWidget() const { return m_root.data(); }

 signals:
  void sysCommandRequested(DuiSysCommandRequest* request);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QGraphicsScene* m_scene;
  QPointer<DuiWidget> m_root;
};
