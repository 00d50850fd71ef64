/*
 * Keeps the process-wide handler list in a singleton. Each handler joins the list in its
 * constructor and leaves it in its destructor. handlers() returns the list by value for KsFile to
 * walk.
 */
#include "resource/KsFileEngineHandler.h"

#include <algorithm>

#include "core/KsSharedHolder.h"
#include "core/KsSingleton.h"
#include "resource/KsFSFileEngine.h"
#include "resource/KsResourceFileEngine.h"

namespace {

struct HandlerList {
  KsSharedHolder<std::vector<const KsFileEngineHandler*>> handlers;
};

class FileSystemHandler : public KsFileEngineHandler {
 public:
  // Takes every name, so as the oldest handler it catches whatever the newer ones refuse.
  KsAbstractFileEngine* create(const KsString& fileName) const override { return new KsFSFileEngine(fileName); }
};

class ResourceHandler : public KsFileEngineHandler {
 public:
  KsAbstractFileEngine* create(const KsString& fileName) const override {
    return fileName.startsWith(u":") ? new KsResourceFileEngine(fileName) : nullptr;
  }
};

}  // namespace

KsFileEngineHandler::KsFileEngineHandler() {
  if (HandlerList* list = KsSingleton<HandlerList>::instance()) {
    auto& handlers = list->handlers.edit();
    handlers.insert(handlers.begin(), this);
  }
}

KsFileEngineHandler::~KsFileEngineHandler() {
  // Uses existing() so that leaving never asks instance() to make a list; when there is no list,
  // nothing is removed.
  if (HandlerList* list = KsSingleton<HandlerList>::existing()) {
    auto& handlers = list->handlers.edit();
    handlers.erase(std::remove(handlers.begin(), handlers.end(), this), handlers.end());
  }
}

std::vector<const KsFileEngineHandler*> KsFileEngineHandler::handlers() {
  const HandlerList* list = KsSingleton<HandlerList>::instance();
  return list != nullptr ? list->handlers.get() : std::vector<const KsFileEngineHandler*>();
}

namespace {

// Made in this order, so the resource handler is asked first.
FileSystemHandler g_fileSystemHandler;
ResourceHandler g_resourceHandler;

}  // namespace
