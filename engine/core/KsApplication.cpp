#include "core/KsApplication.h"

#include "accessibility/KsAccessibleFactories.h"
#include "core/KsDeferredWorkService.h"
#include "paint/KsGdiplus.h"
#include "resource/ApplicationPaths.h"
#include "resource/KsAssignLib.h"
#include "user/MessageQueue.h"
#include "window/KsWindow.h"

namespace {

KsApplication* g_instance = nullptr;

KsRttiObject* CreateApplication() { return new KsApplication(); }

}  // namespace

const ClassRecord* KsApplication::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsApplication", ksTypeId("KAPP"), &CreateApplication,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsApplication));
  return record;
}

KsApplication* KsApplication::instance() { return g_instance; }

KsApplication::KsApplication() {
  g_instance = this;
  m_applicationDir = applicationDirPath();
  if (KsAssignLib* aliases = KsAssignLib::instance()) aliases->setDefaults();
  startGdiplus();
  KsDeferredWorkService::start();
  installAccessibleFactories();
}

KsApplication::~KsApplication() {
  // Each window leaves the set before it is destroyed: a window whose destruction does not report
  // back would otherwise be picked again and again.
  while (!m_windows->empty()) {
    KsWindow* window = *m_windows->begin();
    m_windows.edit().erase(window);
    window->destroy();
  }
  KsDeferredWorkService::stop();
  stopGdiplus();
  if (KsAssignLib* aliases = KsAssignLib::existing()) aliases->clear();
  g_instance = nullptr;
}

const ClassRecord* KsApplication::classRecord() const { return staticClassRecord(); }

int KsApplication::exec() {
  if (m_windows->empty()) return 0;
  KsMessageLoop loop;
  m_messageLoop = &loop;
  const int exitCode = loop.run();
  m_messageLoop = nullptr;
  return exitCode;
}

void KsApplication::quit() { PostQuitMessage(0); }

void KsApplication::addWindow(KsWindow* window) { m_windows.edit().insert(window); }

void KsApplication::removeWindow(KsWindow* window) {
  // Only a window that was in the set can be the last one; the destructor has taken them out already.
  if (m_windows.edit().erase(window) != 0 && m_windows->empty()) PostQuitMessage(0);
}
