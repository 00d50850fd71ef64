#pragma once
// Where accessible interfaces come from: a process-wide map from class record to factory, and the
// look-up that walks an object's class records to the first factory that answers, falling back to
// the plain item, frame-window and application interfaces. Lives on the user-interface thread.

#include <map>
#include <memory>

#include "accessibility/KsAccessibleInterface.h"
#include "core/ClassRecord.h"
#include "core/KsSingleton.h"

class KsRttiObject;

// Null when it has nothing to offer for the object.
using KsAccessibleFactory = std::unique_ptr<KsAccessibleInterface> (*)(KsRttiObject* object);

class KsAccessibleFactories {
 public:
  static KsAccessibleFactories* instance() { return KsSingleton<KsAccessibleFactories>::instance(); }

  // A null factory is ignored; a class keeps its first factory.
  void registerFactory(const ClassRecord* record, KsAccessibleFactory factory);
  // The first answer of a factory registered for the class or one of its bases, nearest first.
  std::unique_ptr<KsAccessibleInterface> create(KsRttiObject* object) const;
  bool isEmpty() const { return m_factories.empty(); }

 private:
  std::map<const ClassRecord*, KsAccessibleFactory> m_factories;
};

// The interface of any engine object: null for null and for objects that are neither items nor
// the application object. Records that accessibility has been asked for.
std::unique_ptr<KsAccessibleInterface> queryAccessibleInterface(KsRttiObject* object);
// Whether anything has asked for an accessible interface in this process.
bool accessibilityRequested();
// Registers the push button's and the message box's factories; the application object calls it.
void installAccessibleFactories();
