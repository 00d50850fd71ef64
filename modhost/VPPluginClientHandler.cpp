/*
 * call1 gives the host's first callback a null instance and answers kCall1Unanswered when none is
 * set; call2 passes the instance to the second and answers 0 without one.
 */
#include "modhost/VPPluginClientHandler.h"

namespace modhost {

int VPPluginClientHandler::call1(_VPPInstance*, int value, void* data) {
  return callbackA_ != nullptr ? callbackA_(nullptr, value, data) : kCall1Unanswered;
}

int VPPluginClientHandler::call2(_VPPInstance* instance, int value, void* data) {
  return callbackB_ != nullptr ? callbackB_(instance, value, data) : 0;
}

int VPPluginClientHandler::name(std::string* name) {
  *name = "plugin_client_handler";
  return 0;
}

}  // namespace modhost
