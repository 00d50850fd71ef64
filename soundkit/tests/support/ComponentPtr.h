#pragma once
// Owns a component made by the exported factory and ends it the way outside callers do.

#include "IAudioComponent.h"

#include <memory>

namespace soundkit_testing {

struct ComponentDestroyer {
  void operator()(IAudioComponent* component) const {
    if (component != nullptr) component->Destroy();
  }
};

using ComponentPtr = std::unique_ptr<IAudioComponent, ComponentDestroyer>;

}  // namespace soundkit_testing
