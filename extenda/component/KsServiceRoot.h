#pragma once
// The host's service root of the last successful init, for every part of the framework that asks
// a host service by name, and the host's components made by name. The root is null before the
// first init and after uninit. User-interface thread only.

#include "component/HostInterfaces.h"

class KsServiceRoot {
 public:
  static void set(IKSServiceRoot* root);
  static comptr<IKSServiceRoot> get();

  // The named service asked for one of its interfaces; null when the root, the service or the
  // interface is missing.
  template <class T>
  static comptr<T> queryService(const char* serviceName, const char* interfaceName) {
    return service(serviceName).template query<T>(interfaceName);
  }
  static comptr<ksComponentBase> service(const char* serviceName);

  // A new host component made by name (coCreateComInstance of ksbase), asked for one of its
  // interfaces; null when nothing has the name or the interface is missing.
  template <class T>
  static comptr<T> createComponent(const char* componentName, const char* interfaceName) {
    return component(componentName).template query<T>(interfaceName);
  }
  static comptr<ksComponentBase> component(const char* componentName);
};
