#include "window/KsWindow.h"

#include "core/KsApplication.h"
#include "user/Window.h"

const ClassRecord* KsWindow::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsWindow", ksTypeId("WINW"), nullptr,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsWindow));
  return record;
}

KsWindow::KsWindow() = default;

KsWindow::~KsWindow() {
  const HWND window = m_window;
  m_window = nullptr;
  if (window != nullptr) DestroyWindow(window);
}

const ClassRecord* KsWindow::classRecord() const { return staticClassRecord(); }

void KsWindow::destroy() {
  if (m_window != nullptr) DestroyWindow(m_window);
}

void KsWindow::onCreated(HWND window) {
  m_window = window;
  if (KsApplication* application = KsApplication::instance()) application->addWindow(this);
}

void KsWindow::onDestroyed() {
  if (KsApplication* application = KsApplication::instance()) application->removeWindow(this);
}

void KsWindow::onFinalMessage() { m_window = nullptr; }
