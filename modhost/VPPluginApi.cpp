#include "modhost/VPPluginApi.h"

#include "modhost/VPPLuginServiceWrapper.h"

using modhost::VPPLuginServiceWrapper;

bool VPPlugin_ServiceInit(int role, const std::u16string& name, int* communicationId) {
  return VPPLuginServiceWrapper::ServiceInit(role, name, communicationId);
}

bool VPPlugin_ServiceUnInit() { return VPPLuginServiceWrapper::ServiceUnInit(); }

bool VPPlugin_GetPluginInfo(const char* pluginId, _VPPluginInfo* info) {
  return VPPLuginServiceWrapper::GetPluginInfo(pluginId, info);
}

bool VPPlugin_InitDuiInfo(const char* pluginId, int value) {
  return VPPLuginServiceWrapper::InitDuiInfo(pluginId, value);
}

bool VPPlugin_StartAllPlguins() { return VPPLuginServiceWrapper::StartAllPlugins(); }

bool VPPlugin_StartOnePlguin(const char* pluginId) { return VPPLuginServiceWrapper::StartOnePlugin(pluginId); }

bool VPPlugin_StopAllPlguins() { return VPPLuginServiceWrapper::StopAllPlugins(); }

bool VPPlugin_StopOnePlguin(const char* pluginId) { return VPPLuginServiceWrapper::StopOnePlugin(pluginId); }

bool VPPlugin_SendMessage(int target, const char* pluginId, int eventId, unsigned wparam, unsigned lparam) {
  return VPPLuginServiceWrapper::SendMessage(target, pluginId, eventId, wparam, lparam);
}

bool VPPlugin_SetHandler(PluginHostCallback a, PluginHostCallback b) {
  return VPPLuginServiceWrapper::SetHandler(a, b);
}

bool VPPlugin_GetAllPluginIds(std::vector<std::string>* ids) { return VPPLuginServiceWrapper::GetAllPluginIds(ids); }

bool VPPlugin_SetIntValue(int key, int value) { return VPPLuginServiceWrapper::SetIntValue(key, value); }
