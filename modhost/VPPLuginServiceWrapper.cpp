/*
 * Holds the process's single plug-in service and the plug-in thread, and turns each export into
 * work on that thread. ServiceInit starts the thread, builds the service, connects it and queues
 * the loading of all plug-ins; ServiceUnInit queues the unloading, shuts the connection, clears
 * the service and stops the thread. The other exports take the current service under the lock and
 * post tasks bound to a reference to it, so a service stays alive for tasks queued before it was
 * cleared. The look-ups wait up to kPluginTaskWaitMs for their answer; the rest return without
 * waiting.
 */
#include "modhost/VPPLuginServiceWrapper.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/LazyInstance.h"
#include "vpbase/Logging.h"

namespace modhost {
namespace {

constexpr base::BaseThread::ID kPluginThread = base::BaseThread::PLUGIN_SERVICE_THREAD;
// Appended to the program's folder, which FoldersOfProgram makes end in "/", so that the plug-in
// folder also ends in "/".
constexpr char kPluginFolderName[] = "plugin/";

#define PLUGIN_TASK(name) FROM_HERE_WITH_FUNCTION("VPPLuginServiceWrapper::" name)

// The base library and the thread are started and stopped together; started tells StopPluginThread
// whether there is anything to stop.
struct PluginThreadState {
  std::mutex lock;
  bool started { false };
};

struct ServiceState {
  std::mutex initLock;  // serialises ServiceInit and ServiceUnInit
  std::mutex lock;      // guards the two fields below
  base::scoped_refptr<VPPluginService> service;
  bool initialized { false };
};

base::LazyInstance<PluginThreadState> g_threadState;
base::LazyInstance<ServiceState> g_serviceState;

// Returns true at once when the thread is already running. When the thread fails to start, the
// base library started for it is shut down again, so a later call begins from scratch.
bool StartPluginThread() {
  PluginThreadState& state = g_threadState.Get();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.started) {
    base::StartUpMain::StartupBaseLib();
    state.started = base::BaseThreadRunner::StartThread(kPluginThread) != -1;
    if (!state.started) base::StartUpMain::ShutdownBaseLib();
  }
  return state.started;
}

// The reverse of StartPluginThread: the thread stops before the base library is shut down, and a
// second call finds started false and returns.
void StopPluginThread() {
  PluginThreadState& state = g_threadState.Get();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.started) return;
  base::BaseThreadRunner::StopThread(kPluginThread);
  base::StartUpMain::ShutdownBaseLib();
  state.started = false;
}

// The reference is copied under the lock, so the caller keeps the service alive even if
// ServiceUnInit clears it meanwhile.
base::scoped_refptr<VPPluginService> CurrentService() {
  ServiceState& state = g_serviceState.Get();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.service;
}

// Does nothing when no service is current; the reference bound into the task keeps the service
// alive until the task has run.
template <typename Method, typename... Args>
void PostToService(const base::Location& from, Method method, Args&&... args) {
  base::scoped_refptr<VPPluginService> service = CurrentService();
  if (!service) return;
  base::BaseThread::PostTask(kPluginThread, from, base::Bind(method, service, std::forward<Args>(args)...));
}

}  // namespace

// Example: a link that reads "/opt/app/bin/host" gives "/opt/app/bin/plugin/" and "/opt/app/bin/".
PluginFolders VPPLuginServiceWrapper::FoldersOfProgram(const char* programLink) {
  std::error_code error;
  // Read as bytes, not through UTF-16, so that any file name the system allows survives.
  std::filesystem::path program = std::filesystem::read_symlink(programLink, error);
  if (error || program.empty() || !program.has_parent_path()) {
    LOG(ERROR) << "the program's path cannot be read (" << error.message() << "); no plug-in is loaded";
    return PluginFolders();
  }
  std::string programFolder = program.parent_path().string();
  // For a program in the root, parent_path is "/", which already ends with the separator and is
  // not doubled.
  if (programFolder.empty() || programFolder.back() != '/') programFolder += '/';
  return PluginFolders { programFolder + kPluginFolderName, programFolder };
}

// A second call while a service is current returns true, keeps the first service with its role and
// name, and leaves communicationId unwritten.
bool VPPLuginServiceWrapper::ServiceInit(int role, const std::u16string& name, int* communicationId) {
  if (!StartPluginThread()) return false;
  ServiceState& state = g_serviceState.Get();
  std::lock_guard<std::mutex> serialised(state.initLock);
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.initialized) return true;
  }
  // The service is published before SetUpConnection registers its listener, so a message that
  // arrives right after registration finds it through CurrentService.
  auto service = base::MakeRefCounted<VPPluginService>(role, FoldersOfProgram(), ProcessPluginChannel());
  {
    std::lock_guard<std::mutex> hold(state.lock);
    state.service = service;
  }
  service->SetUpConnection(name);
  if (communicationId != nullptr) *communicationId = service->CommunicationID();
  // Loading is queued and not waited for; the empty filter matches every content type, since find
  // of an empty string returns 0.
  base::BaseThread::PostTask(kPluginThread, PLUGIN_TASK("LoadAllPlugins"),
                             base::Bind([service] { service->LoadAllPlugins(std::string()); }));
  std::lock_guard<std::mutex> hold(state.lock);
  state.initialized = true;
  return true;
}

// Always returns true and always stops the plug-in thread, even when no service was started; a
// second call finds the flag clear and the thread stopped, and does nothing more.
bool VPPLuginServiceWrapper::ServiceUnInit() {
  ServiceState& state = g_serviceState.Get();
  {
    std::lock_guard<std::mutex> serialised(state.initLock);
    base::scoped_refptr<VPPluginService> service;
    bool initialized = false;
    {
      std::lock_guard<std::mutex> hold(state.lock);
      service = state.service;
      initialized = state.initialized;
    }
    if (initialized) {
      if (service) {
        // Unloading runs later on the plug-in thread with its own reference to the service; the
        // connection is shut here, on the caller's thread.
        base::BaseThread::PostTask(kPluginThread, PLUGIN_TASK("UnloadAllPlugins"),
                                   base::Bind(&VPPluginService::UnloadAllPlugins, service));
        service->ShutDownConnection();
      }
      // The exports then answer as before any start-up, rather than as if a stopped service could
      // still start and stop plug-ins.
      std::lock_guard<std::mutex> hold(state.lock);
      state.service = nullptr;
      state.initialized = false;
    }
  }
  StopPluginThread();
  return true;
}

// True only when the look-up ran within kPluginTaskWaitMs and the id it returned equals pluginId
// in length and bytes; an id the service does not know leaves info zeroed and gives false.
bool VPPLuginServiceWrapper::GetPluginInfo(const char* pluginId, _VPPluginInfo* info) {
  base::scoped_refptr<VPPluginService> service = CurrentService();
  if (!service || pluginId == nullptr || pluginId[0] == 0 || info == nullptr) return false;
  // The caller's record never keeps stale contents: it reads zero unless the look-up answered in time.
  std::memset(info, 0, sizeof(*info));
  // The task writes into this shared record rather than into info, so a task that finishes after
  // the wait has run out writes into memory it still holds, not into the caller's.
  auto found = std::make_shared<_VPPluginInfo>();
  std::string id = pluginId;
  bool ran = base::BaseThread::PostWaitableTask(
      kPluginThread, PLUGIN_TASK("GetPluginInfoFromId"),
      base::Bind([service, id, found] { service->GetPluginInfoFromId(id, found.get()); }), kPluginTaskWaitMs);
  if (!ran) return false;
  *info = *found;
  // strnlen bounds the read because an id that fills the field has no terminator; such an id still
  // compares equal.
  return strnlen(info->id, sizeof(info->id)) == id.size() && std::memcmp(info->id, id.data(), id.size()) == 0;
}

// Always true, even with no service or a null id, in which case nothing is posted.
bool VPPLuginServiceWrapper::InitDuiInfo(const char* pluginId, int value) {
  if (pluginId != nullptr) PostToService(PLUGIN_TASK("InitDuiInfo"), &VPPluginService::InitDuiInfo, std::string(pluginId), value);
  return true;
}

// False only when no service is current; the start itself is queued and not waited for.
bool VPPLuginServiceWrapper::StartAllPlugins() {
  if (!CurrentService()) return false;
  PostToService(PLUGIN_TASK("StartAllPlugins"), &VPPluginService::StartAllPlugins);
  return true;
}

bool VPPLuginServiceWrapper::StartOnePlugin(const char* pluginId) {
  if (!CurrentService() || pluginId == nullptr) return false;
  PostToService(PLUGIN_TASK("StartOnePlugin"), &VPPluginService::StartOnePlugin, std::string(pluginId));
  return true;
}

bool VPPLuginServiceWrapper::StopAllPlugins() {
  if (!CurrentService()) return false;
  PostToService(PLUGIN_TASK("StopAllPlugins"), &VPPluginService::StopAllPlugins);
  return true;
}

bool VPPLuginServiceWrapper::StopOnePlugin(const char* pluginId) {
  if (!CurrentService() || pluginId == nullptr) return false;
  PostToService(PLUGIN_TASK("StopOnePlugin"), &VPPluginService::StopOnePlugin, std::string(pluginId));
  return true;
}

// Always true; a null id is sent as the empty id, which the service delivers to every local
// plug-in.
bool VPPLuginServiceWrapper::SendMessage(int target, const char* pluginId, int eventId, unsigned wparam,
                                         unsigned lparam) {
  PostToService(PLUGIN_TASK("SendMessageToPlugin"), &VPPluginService::SendMessageToPlugin, target,
                std::string(pluginId != nullptr ? pluginId : ""), eventId, wparam, lparam);
  return true;
}

// Waits up to kPluginTaskWaitMs so that the callbacks are in place before it returns; true even
// with no service or when the wait runs out.
bool VPPLuginServiceWrapper::SetHandler(PluginHostCallback a, PluginHostCallback b) {
  base::scoped_refptr<VPPluginService> service = CurrentService();
  if (!service) return true;
  base::BaseThread::PostWaitableTask(kPluginThread, PLUGIN_TASK("SetPluginHostHandler"),
                                     base::Bind(&VPPluginService::SetPluginHostHandler, service, a, b),
                                     kPluginTaskWaitMs);
  return true;
}

// ids is emptied first, so it stays empty with no service or when the wait runs out; it is filled
// only when the task ran in time.
bool VPPLuginServiceWrapper::GetAllPluginIds(std::vector<std::string>* ids) {
  if (ids == nullptr) return true;
  ids->clear();
  base::scoped_refptr<VPPluginService> service = CurrentService();
  if (!service) return true;
  auto collected = std::make_shared<std::vector<std::string>>();
  bool ran = base::BaseThread::PostWaitableTask(
      kPluginThread, PLUGIN_TASK("GetAllPluginIds"),
      base::Bind([service, collected] { service->GetAllPluginIds(collected.get()); }), kPluginTaskWaitMs);
  if (ran) ids->insert(ids->end(), collected->begin(), collected->end());
  return true;
}

bool VPPLuginServiceWrapper::SetIntValue(int key, int value) {
  PostToService(PLUGIN_TASK("SetIntValueToPlugins"), &VPPluginService::SetIntValueToPlugins, key, value);
  return true;
}

// Called by the channel on its own thread; the service parses the message there and posts the work
// to the plug-in thread. Returns false in every case and leaves the reply untouched.
bool VPPLuginServiceWrapper::ServerListener(void*, int source, const void* data, unsigned size, void**, unsigned*) {
  if (data == nullptr) return false;
  if (base::scoped_refptr<VPPluginService> service = CurrentService()) service->OnClientMessage(source, data, size);
  return false;
}

bool VPPLuginServiceWrapper::ClientListener(void*, int source, const void* data, unsigned size, void**, unsigned*) {
  if (data == nullptr) return false;
  if (base::scoped_refptr<VPPluginService> service = CurrentService()) service->OnServerMessage(source, data, size);
  return false;
}

}  // namespace modhost
