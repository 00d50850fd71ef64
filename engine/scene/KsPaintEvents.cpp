/*
 * Holds the window of paint and erase-background events through guarded pointers, so window()
 * returns null once that window is destroyed.
 */
#include "scene/KsPaintEvents.h"

#include "window/KsWindow.h"

KS_DEFINE_EVENT_RECORD(KsPaintEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsEraseBkgndEvent, KsSceneEvent)

KsWindow* KsPaintEvent::window() const { return m_window.as<KsWindow>(); }

void KsPaintEvent::setWindow(KsWindow* window) { m_window = KsGuardedPtr(window); }

KsWindow* KsEraseBkgndEvent::window() const { return m_window.as<KsWindow>(); }

void KsEraseBkgndEvent::setWindow(KsWindow* window) { m_window = KsGuardedPtr(window); }
