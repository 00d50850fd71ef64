#pragma once
// What shows a top-level window on screen: one QWindow (raster, frameless; 8-bit alpha for layered
// windows) drawn through a QBackingStore from the window's surface, with its visible children's
// surfaces over it. A frame presented before the window is exposed is shown again on every expose.
// A layered window's mask is its pixels with alpha above 0, so that transparent parts show and
// take clicks from what lies beneath, with or without a compositing manager (with one, the mask
// only cuts pixels that would not show anyway). Qt's input events are only recorded on the owning
// queue (see RawInput.h). Lives on the GUI thread, which owns the windows it shows. Internal.

#include <memory>

#include <QImage>
#include <QWindow>

#include "base/WinTypes.h"

class QBackingStore;

namespace winport {

class WindowPresenter : public QWindow {
 public:
  // The window's presenter, made on first use (GUI thread, top-level windows only; else null).
  static WindowPresenter* obtain(HWND window);
  // Null when the window has none.
  static WindowPresenter* find(HWND window);
  static void destroyFor(HWND window);
  // The shape of the process's cursor over every presenter (Qt::BlankCursor hides it).
  static void setCursorShapeForAll(Qt::CursorShape shape);

  explicit WindowPresenter(HWND window);
  ~WindowPresenter() override;

  HWND window() const { return m_window; }
  // Takes the window's rectangle.
  void followGeometry();
  // Takes the window's extended style: tool window, top-most.
  void followStyle();
  // Draws the rectangle (top-level client coordinates) from the surfaces and flushes it; all of
  // the window when the rectangle is empty. Nothing before the first expose.
  void present(const RECT& rect);
  void setIconImage(const QImage& image);
  // Raises and lowers what the screen can stack (the offscreen platform cannot, and says so); a
  // window raised stays below the top-most ones.
  void raiseOnScreen();
  void lowerOnScreen();

 protected:
  void exposeEvent(QExposeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void recordMouse(QMouseEvent* event, int kind);
  void recordKey(QKeyEvent* event, bool press);
  void updateMask(const QImage& frame);

  HWND m_window;
  bool m_layered;
  bool m_topmost = false;
  std::unique_ptr<QBackingStore> m_backingStore;
  QImage m_mask;  // the last mask set, one bit a pixel
};

}  // namespace winport
