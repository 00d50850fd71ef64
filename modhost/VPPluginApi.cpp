/*
 * Defines the twelve C exports: each forwards to the matching wrapper method inside Guarded, so no
 * exception crosses the library boundary, and a call that throws returns false after an error log
 * line. The name given to Guarded is the export's own name, which is what the log line shows.
 */
#include "modhost/VPPluginApi.h"

#include "exportguard/ExportGuard.h"
#include "modhost/VPPLuginServiceWrapper.h"
#include "vpbase/Logging.h"

using modhost::VPPLuginServiceWrapper;

namespace {

// Every export runs its body here: an exception becomes false and a log line.
template <typename Call>
bool Guarded(const char* name, Call&& call) noexcept {
  // ks_export::Guarded receives false as the value for a call that throws and a sink that writes
  // its message as an error log line.
  return ks_export::Guarded(name, false, [](const std::string& line) { LOG(ERROR) << line; }, call);
}

}  // namespace

bool VPPlugin_ServiceInit(int role, const std::u16string& name, int* communicationId) noexcept {
  // The lambdas capture by reference, which holds because Guarded runs them before it returns.
  return Guarded("VPPlugin_ServiceInit", [&] { return VPPLuginServiceWrapper::ServiceInit(role, name, communicationId); });
}

bool VPPlugin_ServiceUnInit() noexcept {
  return Guarded("VPPlugin_ServiceUnInit", [&] { return VPPLuginServiceWrapper::ServiceUnInit(); });
}

bool VPPlugin_GetPluginInfo(const char* pluginId, _VPPluginInfo* info) noexcept {
  return Guarded("VPPlugin_GetPluginInfo", [&] { return VPPLuginServiceWrapper::GetPluginInfo(pluginId, info); });
}

bool VPPlugin_InitDuiInfo(const char* pluginId, int value) noexcept {
  return Guarded("VPPlugin_InitDuiInfo", [&] { return VPPLuginServiceWrapper::InitDuiInfo(pluginId, value); });
}

bool VPPlugin_StartAllPlguins() noexcept {
  return Guarded("VPPlugin_StartAllPlguins", [&] { return VPPLuginServiceWrapper::StartAllPlugins(); });
}

bool VPPlugin_StartOnePlguin(const char* pluginId) noexcept {
  return Guarded("VPPlugin_StartOnePlguin", [&] { return VPPLuginServiceWrapper::StartOnePlugin(pluginId); });
}

bool VPPlugin_StopAllPlguins() noexcept {
  return Guarded("VPPlugin_StopAllPlguins", [&] { return VPPLuginServiceWrapper::StopAllPlugins(); });
}

bool VPPlugin_StopOnePlguin(const char* pluginId) noexcept {
  return Guarded("VPPlugin_StopOnePlguin", [&] { return VPPLuginServiceWrapper::StopOnePlugin(pluginId); });
}

bool VPPlugin_SendMessage(int target, const char* pluginId, int eventId, unsigned wparam, unsigned lparam) noexcept {
  return Guarded("VPPlugin_SendMessage", [&] { return VPPLuginServiceWrapper::SendMessage(target, pluginId, eventId, wparam, lparam); });
}

bool VPPlugin_SetHandler(PluginHostCallback a, PluginHostCallback b) noexcept {
  return Guarded("VPPlugin_SetHandler", [&] { return VPPLuginServiceWrapper::SetHandler(a, b); });
}

bool VPPlugin_GetAllPluginIds(std::vector<std::string>* ids) noexcept {
  return Guarded("VPPlugin_GetAllPluginIds", [&] { return VPPLuginServiceWrapper::GetAllPluginIds(ids); });
}

bool VPPlugin_SetIntValue(int key, int value) noexcept {
  return Guarded("VPPlugin_SetIntValue", [&] { return VPPLuginServiceWrapper::SetIntValue(key, value); });
}
