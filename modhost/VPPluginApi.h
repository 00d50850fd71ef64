#pragma once
// The twelve exports of libmodhost.so, as a host program calls them. Each returns true when the
// request was taken; see the library's README for what each one waits for.

#include <string>
#include <vector>

#include "modhost/PluginContract.h"

#define VPPLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

VPPLUGIN_EXPORT bool VPPlugin_ServiceInit(int role, const std::u16string& name, int* communicationId) noexcept;
VPPLUGIN_EXPORT bool VPPlugin_ServiceUnInit() noexcept;
VPPLUGIN_EXPORT bool VPPlugin_GetPluginInfo(const char* pluginId, _VPPluginInfo* info) noexcept;
VPPLUGIN_EXPORT bool VPPlugin_InitDuiInfo(const char* pluginId, int value) noexcept;
VPPLUGIN_EXPORT bool VPPlugin_StartAllPlguins() noexcept;
VPPLUGIN_EXPORT bool VPPlugin_StartOnePlguin(const char* pluginId) noexcept;
VPPLUGIN_EXPORT bool VPPlugin_StopAllPlguins() noexcept;
VPPLUGIN_EXPORT bool VPPlugin_StopOnePlguin(const char* pluginId) noexcept;
VPPLUGIN_EXPORT bool VPPlugin_SendMessage(int target, const char* pluginId, int eventId, unsigned wparam,
                                          unsigned lparam) noexcept;
VPPLUGIN_EXPORT bool VPPlugin_SetHandler(PluginHostCallback a, PluginHostCallback b) noexcept;
VPPLUGIN_EXPORT bool VPPlugin_GetAllPluginIds(std::vector<std::string>* ids) noexcept;
VPPLUGIN_EXPORT bool VPPlugin_SetIntValue(int key, int value) noexcept;
