/*
 * Runs one role's plug-ins and its side of the channel. SetUpConnection picks the handler for the
 * role, connects, registers the listener and fills the host function table; LoadAllPlugins then
 * reads the descriptions, loads and binds each matching library and adds an instance per plug-in,
 * and a client announces the loaded ids to the server. The start, stop, look-up and message
 * methods run on the plug-in thread and walk the instance list; the listener callbacks parse on
 * the channel's thread and post their work to the plug-in thread. modules_ keeps the bound entries
 * per module name, and remoteClients_ the ids each client announced.
 */
#include "modhost/VPPluginService.h"

#include <strings.h>

#include <cstring>
#include <utility>

#include "kernel/TextConversion.h"
#include "modhost/VPPLuginServiceWrapper.h"
#include "modhost/VPPluginClientHandler.h"
#include "modhost/VPPluginServerHandler.h"
#include "stringarg/VPStringArgA.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "vpcommon/VPJsonObject.h"

namespace modhost {
namespace {

constexpr char kChannelNamePrefix[] = "vpplugin_server_";
constexpr int kClientPluginListMessage = 1;
constexpr int kServerEventMessage = 256;

// The functions plug-ins receive as call1 and call2: the handler is reached through the handle's
// ndata, which PluginInstance set to the service's handler; a null handle or handler gives the
// unanswered code.
int HostCall1(_VPPInstance* instance, int value, void* data) {
  if (instance == nullptr || instance->ndata == nullptr) return kCall1Unanswered;
  return static_cast<VPPluginHandler*>(instance->ndata)->call1(instance, value, data);
}

int HostCall2(_VPPInstance* instance, int value, void* data) {
  if (instance == nullptr || instance->ndata == nullptr) return kCall2Unanswered;
  return static_cast<VPPluginHandler*>(instance->ndata)->call2(instance, value, data);
}

// Received bytes are not trusted to carry a terminator: the text ends at the size or the first NUL.
// Nothing is built from a text past the bounds of what the peer may send.
bool ParseMessage(int source, const void* data, unsigned size, const MessageBounds& bounds,
                  vp::VPJsonObject* message) {
  if (data == nullptr) return false;
  std::optional<std::string_view> text = TextWithinBounds(data, size, bounds);
  if (!text) {
    LOG(WARNING) << "a message of " << size << " bytes from " << source
                 << " is longer, deeper or has more items than a plug-in message can; ignored";
    return false;
  }
  return message->jsonParse(std::string(*text));
}

std::string WriteMessage(const vp::VPJsonObject& message) {
  std::string text;
  vp::VPStringArgA sink(text);
  message.jsonWrite(&sink);
  return text;
}

// Sent with its terminating NUL, as the peers expect.
void SendText(PluginChannel& channel, int target, const std::string& text) {
  if (text.empty()) return;
  // The size counts the NUL that c_str supplies: the text "{}" is sent as 3 bytes.
  channel.Send(target, text.c_str(), static_cast<unsigned>(text.size() + 1));
}

// The copied id is cut nowhere: a field too small for a text stays empty.
void CopyField(char* field, std::size_t fieldSize, const std::string& text) {
  // A text of exactly fieldSize bytes fills the field with no terminator; GetPluginInfoFromId
  // zeroes the record first, so a shorter text ends with a NUL.
  if (text.size() <= fieldSize) std::memcpy(field, text.data(), text.size());
}

}  // namespace

VPPluginService::VPPluginService(int role, PluginFolders folders, PluginChannel& channel)
    : role_(role),
      instances_(base::MakeRefCounted<PluginInstanceList>()),
      folders_(std::move(folders)),
      loader_(folders_.pluginFolder, folders_.programFolder),
      channel_(channel) {}

VPPluginService::~VPPluginService() = default;

// Example: the name u"room1" gives the channel "vpplugin_server_room1". An unknown role leaves the
// handler, the connection and the host table unset and connectionReady_ false, so LoadAllPlugins
// then returns kNotConnected.
void VPPluginService::SetUpConnection(const std::u16string& name) {
  // The local code page is UTF-8 here.
  std::string channelName = kChannelNamePrefix + winport::Utf16ToUtf8(name);
  int mode = 0;
  if (role_ == kServerRole) {
    handler_ = std::make_unique<VPPluginServerHandler>();
    mode = kServerMode;
  } else if (role_ == kClientRole) {
    handler_ = std::make_unique<VPPluginClientHandler>();
    mode = kClientMode;
  } else {
    LOG(WARNING) << "plug-in service role " << role_ << " neither serves nor connects";
    return;
  }
  connection_ = channel_.Connect(mode, channelName.c_str());
  // A failed connect is only logged: the service is still marked ready, so plug-ins load and run
  // locally without the channel.
  if (connection_ == nullptr) {
    LOG(WARNING) << "plug-in service could not connect to " << channelName;
  } else {
    channel_.AddListener(connection_,
                         role_ == kServerRole ? &VPPLuginServiceWrapper::ServerListener
                                              : &VPPLuginServiceWrapper::ClientListener,
                         nullptr);
  }
  hostFunctions_.size = kHostFunctionsSize;
  hostFunctions_.call1 = &HostCall1;
  hostFunctions_.call2 = &HostCall2;
  connectionReady_ = true;
}

// -1 when there is no connection.
int VPPluginService::CommunicationID() {
  return connection_ != nullptr ? channel_.GetCommunicationID(connection_) : -1;
}

void VPPluginService::ShutDownConnection() {
  if (connection_ == nullptr) return;
  channel_.ShutDown(connection_);
  connection_ = nullptr;
}

// The descriptions are read once; a failed read leaves them unloaded, so the next call tries
// again. A plug-in is taken when its contentType contains contentFilter (an empty filter takes
// every one) and its base is the role's base or "all"; the server's base is "hall", the client's
// "render".
int VPPluginService::LoadAllPlugins(const std::string& contentFilter) {
  if (!connectionReady_) return kNotConnected;
  if (!descriptions_.loaded()) {
    if (folders_.pluginFolder.empty() || !descriptions_.Read(folders_.pluginFolder)) return kDescriptionsUnreadable;
  }
  const std::string roleBase = role_ == kServerRole ? "hall" : "render";
  std::vector<std::string> loadedIds;
  PluginDescriptionList* list = descriptions_.descriptions();
  PluginDescriptionList::Iterator walk = list->Begin();
  while (PluginDescription* description = list->Next(walk)) {
    if (description->contentType.find(contentFilter) == std::string::npos) continue;
    if (description->base != roleBase && description->base != "all") continue;
    PluginModuleEntries entries;
    // A library that fails to open, load or bind skips only the plug-ins that name it.
    if (LoadPluginModule(description->moduleFile, &entries) != kModuleBound) continue;
    PluginEntryPoints table {};
    // The uuid asks the library for this plug-in's table; any result but 0 skips the plug-in.
    int result = entries.getEntryPoints(description->uuid.c_str(), &table);
    if (result != 0) {
      LOG(WARNING) << "plug-in " << description->uuid << " refused its entry points (" << result << ")";
      continue;
    }
    base::scoped_refptr<PluginInstance> instance =
        base::MakeRefCounted<PluginInstance>(table, &hostFunctions_, description, handler_.get());
    // An instance the list refuses is logged, and its id is still added to loadedIds.
    if (!instances_->Add(instance.get())) LOG(WARNING) << "plug-in " << description->uuid << " is loaded already";
    loadedIds.push_back(description->uuid);
  }
  list->End(walk);
  // Only a client announces, and only when at least one plug-in loaded.
  if (role_ == kClientRole && !loadedIds.empty()) AnnounceLoadedPlugins(loadedIds);
  return kPluginsLoaded;
}

// modules_ keeps the bound entries per module name, so a library loaded again under the same name
// reuses them; one already in the process but not under this name is bound afresh and not
// remembered. initialize runs on every successful call, that is once per plug-in that names the
// library.
int VPPluginService::LoadPluginModule(const std::string& moduleName, PluginModuleEntries* bound) {
  LibraryFile file = loader_.Open(moduleName);
  if (!file) return kModuleNotLoaded;
  bool loadedAlready = false;
  void* library = file.Load(&loadedAlready);
  if (library == nullptr) return kModuleNotLoaded;
  PluginModuleEntries entries;
  if (loadedAlready) {
    auto found = modules_.find(moduleName);
    if (found != modules_.end()) {
      entries = found->second;
    } else {
      int result = PluginModuleLoader::ResolvePluginEntries(library, &entries);
      if (result != kModuleBound) return result;
    }
  } else {
    int result = PluginModuleLoader::ResolvePluginEntries(library, &entries);
    if (result != kModuleBound) {
      LOG(WARNING) << "plug-in library " << file.path() << " lacks an entry function";
      // Freed only here, where this call loaded the library itself.
      FreeLibrary(library);
      return result;
    }
    modules_[moduleName] = entries;
  }
  entries.initialize();
  if (bound != nullptr) *bound = entries;
  return kModuleBound;
}

void VPPluginService::UnloadAllPlugins() {
  // shutdown runs once per remembered module, before the instances are released.
  for (auto& module : modules_) module.second.shutdown();
  modules_.clear();
  instances_->Clear();
}

template <typename Action>
void VPPluginService::ForEachInstance(Action action) {
  PluginInstanceList::Iterator walk = instances_->Begin();
  while (PluginInstance* instance = instances_->Next(walk)) action(instance);
  instances_->End(walk);
}

// The first match in list order. The start, stop and display calls match ignoring case, while
// GetPluginInfoFromId needs the exact id.
base::scoped_refptr<PluginInstance> VPPluginService::FindInstance(const std::string& id, bool ignoreCase) {
  base::scoped_refptr<PluginInstance> found;
  PluginInstanceList::Iterator walk = instances_->Begin();
  while (PluginInstance* instance = instances_->Next(walk)) {
    bool same = ignoreCase ? strcasecmp(instance->id().c_str(), id.c_str()) == 0 : instance->id() == id;
    if (same) {
      found = instance;
      break;
    }
  }
  instances_->End(walk);
  return found;
}

void VPPluginService::StartAllPlugins() {
  ForEachInstance([](PluginInstance* instance) { instance->Start(); });
}

void VPPluginService::StartOnePlugin(const std::string& id) {
  if (auto instance = FindInstance(id, true)) instance->Start();
}

void VPPluginService::StopAllPlugins() {
  ForEachInstance([](PluginInstance* instance) { instance->Stop(); });
}

void VPPluginService::StopOnePlugin(const std::string& id) {
  if (auto instance = FindInstance(id, true)) instance->Stop();
}

void VPPluginService::InitDuiInfo(const std::string& id, int value) {
  if (auto instance = FindInstance(id, true)) instance->InitDui(value);
}

void VPPluginService::SetIntValueToPlugins(int key, int value) {
  ForEachInstance([key, value](PluginInstance* instance) { instance->SetIntValue(key, value); });
}

void VPPluginService::GetPluginInfoFromId(const std::string& id, _VPPluginInfo* info) {
  std::memset(info, 0, sizeof(*info));
  auto instance = FindInstance(id, false);
  // An id longer than the field cannot be copied whole, so the record stays all zero.
  if (!instance || id.size() > sizeof(info->id)) return;
  const PluginDescription& description = instance->description();
  CopyField(info->id, sizeof(info->id), id);
  CopyField(info->name, sizeof(info->name), description.displayName);
  CopyField(info->file, sizeof(info->file), description.displayFile);
  CopyField(info->layout, sizeof(info->layout), description.displayLayout);
  CopyField(info->extra, sizeof(info->extra), description.displayExtra);
  info->hasDisplay = description.hasDisplay;
}

void VPPluginService::GetAllPluginIds(std::vector<std::string>* ids) {
  ids->clear();
  ForEachInstance([ids](PluginInstance* instance) { ids->push_back(instance->id()); });
}

void VPPluginService::SetPluginHostHandler(PluginHostCallback a, PluginHostCallback b) {
  if (handler_) handler_->SetCallbacks(a, b);
}

// A client's ids are kept in announcement order in pluginIds, with knownIds dropping repeats; ids
// longer than kMaxRemotePluginIdLength and those past kMaxRemotePluginIds are counted and logged,
// not kept.
void VPPluginService::AddRemotePlugin(int clientId, const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  // An entry is made once the client sends a non-empty list, even when none of its ids is kept,
  // and from then on the client receives broadcasts.
  RemoteClient& client = remoteClients_[clientId];
  std::size_t tooLong = 0;
  std::size_t pastLimit = 0;
  for (const std::string& id : ids) {
    if (id.size() > kMaxRemotePluginIdLength) {
      ++tooLong;
      continue;
    }
    if (client.knownIds.count(id) != 0) continue;
    if (client.knownIds.size() >= kMaxRemotePluginIds) {
      ++pastLimit;
      continue;
    }
    client.knownIds.insert(id);
    client.pluginIds.push_back(id);
  }
  if (tooLong != 0 || pastLimit != 0) {
    LOG(WARNING) << "client " << clientId << " announced " << tooLong << " plug-in ids longer than "
                 << kMaxRemotePluginIdLength << " bytes and " << pastLimit << " past its " << kMaxRemotePluginIds
                 << "; they are not kept";
  }
}

// target 0 delivers to this process's plug-ins: an empty id to every one, any other to the one
// that matches ignoring case. A server then also forwards the event as JSON: to target itself when
// it is not 0, or to each announced client when it is.
void VPPluginService::SendMessageToPlugin(int target, const std::string& pluginId, int eventId, unsigned wparam,
                                          unsigned lparam) {
  if (target == 0) {
    if (pluginId.empty()) {
      ForEachInstance([&](PluginInstance* instance) { instance->OnEvent(eventId, wparam, lparam); });
    } else if (auto instance = FindInstance(pluginId, true)) {
      instance->OnEvent(eventId, wparam, lparam);
    }
  }
  if (role_ != kServerRole) return;

  vp::VPJsonObject message;
  message.setInt("plugin_server_msg_id", kServerEventMessage);
  // The id is written unsigned: -1 travels as 4294967295, and OnServerMessage falls back to asUInt
  // and a cast to int when asInt does not read it.
  message.setUInt("plugin_event_id", static_cast<unsigned>(eventId));
  message.setString("plugin_id", pluginId);
  message.setUInt("plugin_event_wparam", wparam);
  message.setUInt("plugin_event_lparam", lparam);
  const std::string text = WriteMessage(message);
  // A client drops a longer text unread, with no word back: refused here, where it is seen.
  if (text.size() > kEventBounds.maxBytes) {
    LOG(WARNING) << "an event for plug-in id of " << pluginId.size() << " bytes is longer than a client reads; not sent";
    return;
  }
  // A broadcast goes to every client that announced itself; any other target (-1 for every client)
  // is the inter-process library's to reach, announced or not.
  if (target != 0) {
    SendText(channel_, target, text);
    return;
  }
  for (const auto& client : remoteClients_) SendText(channel_, client.first, text);
}

// The list is cut to what AddRemotePlugin keeps: ids longer than kMaxRemotePluginIdLength are left
// out and the list stops at kMaxRemotePluginIds ids.
void VPPluginService::AnnounceLoadedPlugins(const std::vector<std::string>& ids) {
  std::vector<std::string> announced;
  for (const std::string& id : ids) {
    if (announced.size() == kMaxRemotePluginIds) break;
    if (id.size() <= kMaxRemotePluginIdLength) announced.push_back(id);
  }
  if (announced.size() != ids.size()) {
    LOG(WARNING) << "announcing " << announced.size() << " of " << ids.size()
                 << " plug-ins: the server keeps no more and none with a longer id";
  }
  vp::VPJsonObject message;
  message.setInt("plugin_client_msg_id", kClientPluginListMessage);
  message.setStringArray("plugin_client_pluginlist", announced);
  SendText(channel_, kServerCommunicationID, WriteMessage(message));
}

// Parses within kAnnouncementBounds on the channel's thread and skips list items that are not
// strings; storing is left to AddRemotePlugin on the plug-in thread, where remoteClients_ is read.
void VPPluginService::OnClientMessage(int source, const void* data, unsigned size) {
  vp::VPJsonObject message;
  int messageId = 0;
  if (!ParseMessage(source, data, size, kAnnouncementBounds, &message) ||
      !message.root().get("plugin_client_msg_id").asInt(&messageId) || messageId != kClientPluginListMessage) {
    return;
  }
  std::vector<std::string> ids;
  vp::VPJsonHandle list = message.root().get("plugin_client_pluginlist");
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string id;
    if (list.at(i).asString(&id)) ids.push_back(std::move(id));
  }
  // The posted task holds its own reference to the service, so it still runs if the wrapper clears
  // the service first.
  base::BaseThread::PostTask(base::BaseThread::PLUGIN_SERVICE_THREAD,
                             FROM_HERE_WITH_FUNCTION("VPPLuginServiceWrapper::AddRemotePlugin"),
                             base::Bind(&VPPluginService::AddRemotePlugin, base::scoped_refptr<VPPluginService>(this),
                                        source, std::move(ids)));
}

// Fields that are missing or of another type stay 0 or empty; an empty plugin_id reaches every
// local plug-in. The event is posted with target 0, so it goes to this process's plug-ins and, on
// a client, is not sent on.
void VPPluginService::OnServerMessage(int source, const void* data, unsigned size) {
  vp::VPJsonObject message;
  int messageId = 0;
  if (!ParseMessage(source, data, size, kEventBounds, &message) ||
      !message.root().get("plugin_server_msg_id").asInt(&messageId) || messageId != kServerEventMessage) {
    return;
  }
  int eventId = 0;
  unsigned wparam = 0;
  unsigned lparam = 0;
  std::string pluginId;
  unsigned eventIdBits = 0;
  // An id that asInt does not read is taken through asUInt and cast, as SendMessageToPlugin wrote
  // it.
  if (!message.root().get("plugin_event_id").asInt(&eventId) &&
      message.root().get("plugin_event_id").asUInt(&eventIdBits)) {
    eventId = static_cast<int>(eventIdBits);
  }
  message.root().get("plugin_event_wparam").asUInt(&wparam);
  message.root().get("plugin_event_lparam").asUInt(&lparam);
  message.root().get("plugin_id").asString(&pluginId);
  base::BaseThread::PostTask(base::BaseThread::PLUGIN_SERVICE_THREAD,
                             FROM_HERE_WITH_FUNCTION("VPPLuginServiceWrapper::SendMessageToPlugin"),
                             base::Bind(&VPPluginService::SendMessageToPlugin,
                                        base::scoped_refptr<VPPluginService>(this), 0, pluginId, eventId, wparam,
                                        lparam));
}

}  // namespace modhost
