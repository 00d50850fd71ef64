#pragma once
// The plug-in service of one process, in the server role (1) or the client role (2). Made and
// connected on the host's thread by the service wrapper; every other operation is a task on the
// plug-in thread (numbered thread 4), so the lists and tables below are touched by that thread only.

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "modhost/LockedRefList.h"
#include "modhost/MessageBounds.h"
#include "modhost/PluginChannel.h"
#include "modhost/PluginContract.h"
#include "modhost/PluginDescriptionSet.h"
#include "modhost/PluginInstance.h"
#include "modhost/PluginModuleLoader.h"
#include "modhost/VPPluginHandler.h"
#include "vpbase/RefCountedThreadSafe.h"

namespace modhost {

enum PluginHostRole { kServerRole = 1, kClientRole = 2 };

using PluginInstanceList = LockedRefList<PluginInstance, CountedListItem<PluginInstance>>;

// Where plug-ins are looked for: the "plugin" folder beside the program and the program's own folder,
// both ending with "/"; empty when the program's path could not be read (nothing is then loaded).
struct PluginFolders {
  std::string pluginFolder;
  std::string programFolder;
};

// Results of loading all plug-ins.
constexpr int kPluginsLoaded = 0;
constexpr int kDescriptionsUnreadable = 1;
constexpr int kNotConnected = 2;

// Limits on what one client may announce, so that a client cannot grow the server without bound.
// A client announces no more than the server keeps.
constexpr std::size_t kMaxRemotePluginIds = 1024;
constexpr std::size_t kMaxRemotePluginIdLength = 256;

// The largest announcement: the most ids kept, each of the longest length kept with every byte
// written as a six-byte escape, and room for the keys. An id may come more than once.
constexpr MessageBounds kAnnouncementBounds { kMaxRemotePluginIds * (kMaxRemotePluginIdLength * 6 + 3) + 4096, 2,
                                              4 * kMaxRemotePluginIds + 8 };
// An event carries five values; its plug-in id is the only text of any length.
constexpr MessageBounds kEventBounds { 64 * 1024, 1, 16 };

// What the server keeps of one client that announced its plug-ins, for as long as the server runs:
// the inter-process library does not tell it when a client goes, and a client announces only once.
struct RemoteClient {
  std::vector<std::string> pluginIds;  // in the order first announced
  std::set<std::string> knownIds;
};

class VPPluginService : public base::RefCountedThreadSafe<VPPluginService> {
 public:
  VPPluginService(int role, PluginFolders folders, PluginChannel& channel);

  // On the host's thread, before any task runs. name is the host's; an empty one is allowed.
  void SetUpConnection(const std::u16string& name);
  // -1 without a connection.
  int CommunicationID();
  void ShutDownConnection();

  // Tasks of the plug-in thread.
  int LoadAllPlugins(const std::string& contentFilter);
  // The bound library's entries go to bound when given.
  int LoadPluginModule(const std::string& moduleName, PluginModuleEntries* bound = nullptr);
  void UnloadAllPlugins();
  void StartAllPlugins();
  void StartOnePlugin(const std::string& id);
  void StopAllPlugins();
  void StopOnePlugin(const std::string& id);
  void InitDuiInfo(const std::string& id, int value);
  void SetIntValueToPlugins(int key, int value);
  void GetPluginInfoFromId(const std::string& id, _VPPluginInfo* info);
  void GetAllPluginIds(std::vector<std::string>* ids);
  void SetPluginHostHandler(PluginHostCallback a, PluginHostCallback b);
  void AddRemotePlugin(int clientId, const std::vector<std::string>& ids);
  void SendMessageToPlugin(int target, const std::string& pluginId, int eventId, unsigned wparam, unsigned lparam);

  // The message handling of the two listeners, on the channel's callback thread: parse and post.
  void OnClientMessage(int source, const void* data, unsigned size);
  void OnServerMessage(int source, const void* data, unsigned size);

  int role() const { return role_; }
  bool connectionReady() const { return connectionReady_; }
  VPPluginHandler* handler() const { return handler_.get(); }
  const std::map<int, RemoteClient>& remotePluginTable() const { return remoteClients_; }
  const std::map<std::string, PluginModuleEntries>& moduleTable() const { return modules_; }

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<VPPluginService>;
  ~VPPluginService();

  // The first instance whose id equals the given one, with or without regard to case; null for none.
  base::scoped_refptr<PluginInstance> FindInstance(const std::string& id, bool ignoreCase);
  template <typename Action>
  void ForEachInstance(Action action);
  void AnnounceLoadedPlugins(const std::vector<std::string>& ids);

  const int role_;
  bool connectionReady_ { false };
  std::map<std::string, PluginModuleEntries> modules_;
  base::scoped_refptr<PluginInstanceList> instances_;
  PluginDescriptionSet descriptions_;
  PluginFolders folders_;
  PluginModuleLoader loader_;
  HostFunctions hostFunctions_ {};
  std::unique_ptr<VPPluginHandler> handler_;
  std::map<int, RemoteClient> remoteClients_;
  PluginChannel& channel_;
  void* connection_ { nullptr };
};

}  // namespace modhost
