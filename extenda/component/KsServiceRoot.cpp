/*
 * Keeps one process-wide host service root in a function-local static and hands out services asked
 * of it by name, or host components made by name, both wrapped with comptr's adopt.
 */
#include "component/KsServiceRoot.h"

#include "ksbase/KsComponentRegistry.h"

namespace {

comptr<IKSServiceRoot>& currentRoot() {
  static comptr<IKSServiceRoot> root;
  return root;
}

}  // namespace

void KsServiceRoot::set(IKSServiceRoot* root) { currentRoot() = comptr<IKSServiceRoot>(root); }

comptr<IKSServiceRoot> KsServiceRoot::get() { return currentRoot(); }

comptr<ksComponentBase> KsServiceRoot::service(const char* serviceName) {
  const comptr<IKSServiceRoot> root = currentRoot();
  // With no root set, an empty pointer comes back instead of a call through null.
  if (!root) return {};
  return comptr<ksComponentBase>::adopt(root->queryService(serviceName));
}

comptr<ksComponentBase> KsServiceRoot::component(const char* componentName) {
  void* made = nullptr;
  // On a failed creation the result is empty, and made is never cast.
  if (!coCreateComInstance(componentName, &made)) return {};
  return comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(made));
}
