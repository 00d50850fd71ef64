/*
 * Builds accessible interfaces for engine objects. queryAccessibleInterface first asks the
 * registered factories, walking from the object's own class record up through its bases, and
 * otherwise falls back by type to a frame-window, plain item or application interface. The two
 * factories here give push buttons a fixed role and a name taken from their label, and give
 * message boxes their own interface. installAccessibleFactories puts both into the process-wide
 * map.
 */
#include "accessibility/KsAccessibleFactories.h"

#include <atomic>

#include "accessibility/KsApplicationAccessible.h"
#include "accessibility/KsFrameWindowAccessible.h"
#include "accessibility/KsItemAccessible.h"
#include "accessibility/KsMessageBoxAccessible.h"
#include "core/KsApplication.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsMessageBox.h"
#include "widgets/KsPushButton.h"
#include "window/KsFrameWindow.h"

namespace {

// Set by every query for a non-null object and never cleared; relaxed order is enough, as the flag
// is read on its own.
std::atomic<bool> g_requested {false};

std::unique_ptr<KsAccessibleInterface> MakePushButtonAccessible(KsRttiObject* object) {
  auto* button = ksCast<KsPushButton>(object);
  // A null answer lets create go on to the factories of the base classes.
  if (button == nullptr) return nullptr;
  const KsGraphicsSimpleTextItem* label = button->textItem();
  return std::make_unique<KsItemAccessible>(button, KsAccessibleInterface::PushButtonRole,
                                            label != nullptr ? label->text() : KsString());
}

std::unique_ptr<KsAccessibleInterface> MakeMessageBoxAccessible(KsRttiObject* object) {
  auto* box = ksCast<KsMessageBox>(object);
  if (box == nullptr) return nullptr;
  return std::make_unique<KsMessageBoxAccessible>(box);
}

}  // namespace

void KsAccessibleFactories::registerFactory(const ClassRecord* record, KsAccessibleFactory factory) {
  if (record == nullptr || factory == nullptr) return;
  // emplace leaves an existing entry for the same record untouched, so a second registration has
  // no effect.
  m_factories.emplace(record, factory);
}

std::unique_ptr<KsAccessibleInterface> KsAccessibleFactories::create(KsRttiObject* object) const {
  // For example, a class derived from KsPushButton with no factory of its own misses here, then
  // finds the push button's factory one base up.
  for (const ClassRecord* record = object->classRecord(); record != nullptr; record = record->base()) {
    const auto found = m_factories.find(record);
    if (found == m_factories.end()) continue;
    if (std::unique_ptr<KsAccessibleInterface> made = found->second(object)) return made;
  }
  return nullptr;
}

std::unique_ptr<KsAccessibleInterface> queryAccessibleInterface(KsRttiObject* object) {
  if (object == nullptr) return nullptr;
  g_requested.store(true, std::memory_order_relaxed);
  const KsAccessibleFactories* factories = KsAccessibleFactories::instance();
  // With no factories registered the class walk is skipped entirely.
  if (factories != nullptr && !factories->isEmpty()) {
    if (std::unique_ptr<KsAccessibleInterface> made = factories->create(object)) return made;
  }
  auto* item = ksCast<KsGraphicsItem>(object);
  if (item == nullptr) {
    KsApplication* application = KsApplication::instance();
    // The application object is the only non-item that gets an interface.
    if (application != nullptr && object == static_cast<KsRttiObject*>(application)) {
      return std::make_unique<KsApplicationAccessible>(application);
    }
    return nullptr;
  }
  if (auto* window = ksCast<KsFrameWindow>(item)) return std::make_unique<KsFrameWindowAccessible>(window);
  return std::make_unique<KsItemAccessible>(item);
}

bool accessibilityRequested() { return g_requested.load(std::memory_order_relaxed); }

void installAccessibleFactories() {
  KsAccessibleFactories* factories = KsAccessibleFactories::instance();
  if (factories == nullptr) return;
  factories->registerFactory(KsPushButton::staticClassRecord(), &MakePushButtonAccessible);
  factories->registerFactory(KsMessageBox::staticClassRecord(), &MakeMessageBoxAccessible);
}
