#pragma once
// Chooses the engine for a file name. Every handler joins a process-wide list on construction, at
// the front, and leaves it on destruction; a file asks the handlers newest first. Two standard
// handlers exist from static initialisation on: the resource handler (names beginning with ":")
// before the file-system handler, which takes every name.

#include <vector>

#include "core/KsString.h"
#include "resource/KsAbstractFileEngine.h"

class KsFileEngineHandler {
 public:
  KsFileEngineHandler();
  KsFileEngineHandler(const KsFileEngineHandler&) = delete;
  KsFileEngineHandler& operator=(const KsFileEngineHandler&) = delete;

  // A new engine for the name, owned by the caller; null when the handler does not take the name.
  virtual KsAbstractFileEngine* create(const KsString& fileName) const = 0;

  // The handlers, newest first.
  static std::vector<const KsFileEngineHandler*> handlers();

 protected:
  ~KsFileEngineHandler();
};
