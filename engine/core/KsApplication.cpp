#include "core/KsApplication.h"

#include "core/KsDeferredWorkService.h"
#include "kernel/Module.h"
#include "paint/KsGdiplus.h"
#include "user/MessageQueue.h"
#include "window/KsWindow.h"

namespace {

KsApplication* g_instance = nullptr;

KsRttiObject* CreateApplication() { return new KsApplication(); }

KsString ProgramFolder() {
  constexpr DWORD kPathUnits = 4096;
  WCHAR path[kPathUnits] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, kPathUnits);
  const KsString program(path, length == kPathUnits ? 0 : static_cast<int>(length));
  const int slash = program.lastIndexOf(u'/');
  const int backslash = program.lastIndexOf(u'\\');
  const int separator = slash > backslash ? slash : backslash;
  return separator < 0 ? program : program.left(separator);
}

}  // namespace

const ClassRecord* KsApplication::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsApplication", ksTypeId("KAPP"), &CreateApplication,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsApplication));
  return record;
}

KsApplication* KsApplication::instance() { return g_instance; }

KsApplication::KsApplication() {
  g_instance = this;
  m_applicationDir = ProgramFolder();
  startGdiplus();
  KsDeferredWorkService::start();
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
