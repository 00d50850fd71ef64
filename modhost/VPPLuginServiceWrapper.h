#pragma once
// The process's one plug-in service and the plug-in thread it runs on, behind the twelve exports.
// Every export may be called from any host thread: the current service and the initialised flag are
// read and changed under one lock, and start-up and shut-down of the service are serialised.

#include <string>
#include <vector>

#include "modhost/PluginContract.h"
#include "modhost/VPPluginService.h"

namespace modhost {

class VPPLuginServiceWrapper {
 public:
  static bool ServiceInit(int role, const std::u16string& name, int* communicationId);
  static bool ServiceUnInit();
  static bool GetPluginInfo(const char* pluginId, _VPPluginInfo* info);
  static bool InitDuiInfo(const char* pluginId, int value);
  static bool StartAllPlugins();
  static bool StartOnePlugin(const char* pluginId);
  static bool StopAllPlugins();
  static bool StopOnePlugin(const char* pluginId);
  static bool SendMessage(int target, const char* pluginId, int eventId, unsigned wparam, unsigned lparam);
  static bool SetHandler(PluginHostCallback a, PluginHostCallback b);
  static bool GetAllPluginIds(std::vector<std::string>* ids);
  static bool SetIntValue(int key, int value);

  // The listeners registered with the channel; they reach whichever service is current.
  static bool ServerListener(void* context, int source, const void* data, unsigned size, void** replyData,
                             unsigned* replySize);
  static bool ClientListener(void* context, int source, const void* data, unsigned size, void** replyData,
                             unsigned* replySize);

  // The "plugin" folder beside the running program and the program's folder; both empty (logged)
  // when the program's path cannot be read. programLink names the running program.
  static PluginFolders FoldersOfProgram(const char* programLink = "/proc/self/exe");
};

// How long an export waits for its task on the plug-in thread.
constexpr std::int64_t kPluginTaskWaitMs = 2000;

}  // namespace modhost
