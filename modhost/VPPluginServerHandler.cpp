/*
 * call1 passes the instance to the first callback, call2 gives the second a null instance, and
 * each answers 0 when its callback is unset.
 */
#include "modhost/VPPluginServerHandler.h"

namespace modhost {

int VPPluginServerHandler::call1(_VPPInstance* instance, int value, void* data) {
  return callbackA_ != nullptr ? callbackA_(instance, value, data) : 0;
}

int VPPluginServerHandler::call2(_VPPInstance*, int value, void* data) {
  return callbackB_ != nullptr ? callbackB_(nullptr, value, data) : 0;
}

int VPPluginServerHandler::name(std::string* name) {
  *name = "plugin_server_handler";
  return 0;
}

}  // namespace modhost
