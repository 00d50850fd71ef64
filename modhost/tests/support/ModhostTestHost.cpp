// A host program for the tests: it runs the exports that its arguments name, in order, and prints
// one line per call with the result. The tests copy it into a temporary folder beside a "plugin"
// folder of their own.
//
//   init <role> <name> | uninit | startall | startone <id> | stopall | stopone <id> | info <id> |
//   ids | send <target> <id or -> <event> <wparam> <lparam> | setint <key> <value> |
//   initdui <id> <value> | sethandler | sleep <ms>
// and, to step several processes together through files:
//   initsave <role> <name> <file> (the communication id into the file) | sendto <file> <id or -> <event>
//   <wparam> <lparam> (to the id in the file) | touch <file> | await <file> | awaitlog <text> |
//   broadcastuntil <event> <file>... <end> (a broadcast at every check of the files until they all exist)
// and, as a peer that speaks to the inter-process library itself, beside or instead of the service:
//   rawlisten <name> (a listener on the client connection of that name, made when none is open) |
//   rawsend <target> <text> (the text and its NUL) | rawsendbig <target> <bytes> <character> (that many
//   of the character, no NUL) | awaitraw <text> (a message containing it reached the listener) |
//   rawclose | churn <name> <clients> <ids> <id bytes> (that many clients one after another, each
//   connecting, announcing its own ids once, and leaving when an event comes)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/TextConversion.h"
#include "modhost/VPPluginApi.h"
#include "testing/WaitUntil.h"
#ifdef MODHOST_TEST_WITH_LINKCORE
#include <mutex>

#include "VPIPC.h"
#endif

namespace {

constexpr unsigned kLifetimeLimitSeconds = 60;
constexpr std::chrono::seconds kAwaitDeadline { 40 };

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Real ids differ from run to run; what matters is whether there is one.
const char* IdKind(int id) { return id == -7 ? "untouched" : id == -1 ? "-1" : id > 0 ? "id" : "bad"; }

bool PollUntil(const std::function<bool()>& ready) { return ks_testing::WaitUntil(ready, kAwaitDeadline); }

int HostCallbackA(_VPPInstance* instance, int value, void*) {
  return 1000 + value + (instance != nullptr ? 10000 : 0);
}

int HostCallbackB(_VPPInstance* instance, int value, void*) {
  return 2000 + value + (instance != nullptr ? 10000 : 0);
}

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

#ifdef MODHOST_TEST_WITH_LINKCORE
// What the raw listener received, as text up to its first NUL.
std::mutex g_rawLock;
std::vector<std::string> g_rawReceived;

bool RawListener(void*, int, const void* data, unsigned size, void**, unsigned*) {
  std::lock_guard<std::mutex> hold(g_rawLock);
  g_rawReceived.emplace_back(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
  return false;
}

bool RawReceived(const std::string& text) {
  std::lock_guard<std::mutex> hold(g_rawLock);
  for (const std::string& message : g_rawReceived) {
    if (message.find(text) != std::string::npos) return true;
  }
  return false;
}

void* RawListen(const std::string& name) {
  void* handle = VPIPC_Connect(2, ("vpplugin_server_" + name).c_str());
  if (handle != nullptr) VPIPC_AddListener(handle, &RawListener, nullptr);
  return handle;
}

int RawSend(int target, const std::string& text) { return VPIPC_Send(target, text.c_str(), text.size() + 1); }

// Clients that come and go: each announces ids of its own, once as a plug-in service does, and
// leaves once the server's events reach it.
bool Churn(const std::string& name, int clients, int ids, std::size_t idBytes) {
  for (int client = 0; client < clients; ++client) {
    void* handle = RawListen(name);
    if (handle == nullptr) return false;
    std::string list;
    for (int id = 0; id < ids; ++id) {
      std::string text = std::to_string(client) + "-" + std::to_string(id) + "-";
      text.resize(idBytes, 'i');
      list += (list.empty() ? "\"" : ",\"") + text + "\"";
    }
    RawSend(10000, "{\"plugin_client_msg_id\":1,\"plugin_client_pluginlist\":[" + list + "]}");
    bool reached = PollUntil([] { return RawReceived("plugin_server_msg_id"); });
    VPIPC_ShutDown(handle);
    std::lock_guard<std::mutex> hold(g_rawLock);
    g_rawReceived.clear();
    if (!reached) return false;
  }
  return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  alarm(kLifetimeLimitSeconds);  // a hung test host never outlives its test
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
#ifdef MODHOST_TEST_WITH_LINKCORE
  void* rawHandle = nullptr;
#endif
  for (int i = 1; i < argc; ++i) {
    std::string command = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    // The arguments after a target: plug-in id ("-" for all), event, wparam, lparam.
    auto sendTo = [&](int target) {
      const char* id = next();
      int event = std::atoi(next());
      unsigned wparam = static_cast<unsigned>(std::strtoul(next(), nullptr, 10));
      unsigned lparam = static_cast<unsigned>(std::strtoul(next(), nullptr, 10));
      return VPPlugin_SendMessage(target, std::strcmp(id, "-") == 0 ? nullptr : id, event, wparam, lparam);
    };
    if (command == "init") {
      int role = std::atoi(next());
      std::u16string name = winport::Utf8ToUtf16(next());
      int id = -7;
      bool result = VPPlugin_ServiceInit(role, name, &id);
      std::printf("init %d %s\n", result, IdKind(id));
    } else if (command == "initrace") {
      // Two host threads start the service at once; only one service may come of it.
      int role = std::atoi(next());
      std::u16string name = winport::Utf8ToUtf16(next());
      int ids[2] = {-7, -7};
      bool results[2] = {false, false};
      std::thread other([&] { results[1] = VPPlugin_ServiceInit(role, name, &ids[1]); });
      results[0] = VPPlugin_ServiceInit(role, name, &ids[0]);
      other.join();
      std::printf("initrace %d %d %d\n", results[0] && results[1], ids[0] == -7 ? 1 : 0, ids[1] == -7 ? 1 : 0);
    } else if (command == "initsave") {
      int role = std::atoi(next());
      std::u16string name = winport::Utf8ToUtf16(next());
      std::string path = next();
      int id = -7;
      bool result = VPPlugin_ServiceInit(role, name, &id);
      std::ofstream(path + ".part") << id;
      std::rename((path + ".part").c_str(), path.c_str());
      std::printf("initsave %d %s\n", result, IdKind(id));
    } else if (command == "sendto") {
      int target = std::atoi(ReadFile(next()).c_str());
      std::printf("sendto %d\n", sendTo(target));
    } else if (command == "touch") {
      std::ofstream(next()) << "1";
    } else if (command == "await") {
      std::string path = next();
      std::printf("await %d\n", PollUntil([&] { return FileExists(path); }));
    } else if (command == "awaitlog") {
      std::string text = next();
      const char* log = std::getenv("MODHOST_TEST_PLUGIN_LOG");
      std::printf("awaitlog %d\n", PollUntil([&] { return log && ReadFile(log).find(text) != std::string::npos; }));
    } else if (command == "broadcastuntil") {
      int event = std::atoi(next());
      std::vector<std::string> files;
      for (std::string file = next(); file != "end" && !file.empty(); file = next()) files.push_back(file);
      bool all = PollUntil([&] {
        VPPlugin_SendMessage(0, nullptr, event, 0, 0);
        for (const std::string& file : files) {
          if (!FileExists(file)) return false;
        }
        return true;
      });
      std::printf("broadcastuntil %d\n", all);
    } else if (command == "uninit") {
      std::printf("uninit %d\n", VPPlugin_ServiceUnInit());
    } else if (command == "startall") {
      std::printf("startall %d\n", VPPlugin_StartAllPlguins());
    } else if (command == "startone") {
      std::printf("startone %d\n", VPPlugin_StartOnePlguin(next()));
    } else if (command == "stopall") {
      std::printf("stopall %d\n", VPPlugin_StopAllPlguins());
    } else if (command == "stopone") {
      std::printf("stopone %d\n", VPPlugin_StopOnePlguin(next()));
    } else if (command == "info") {
      _VPPluginInfo info;
      std::memset(&info, 0x5A, sizeof(info));  // stale contents that must not survive
      bool result = VPPlugin_GetPluginInfo(next(), &info);
      unsigned char display = 0;  // read as a byte: an untouched record holds no valid bool
      std::memcpy(&display, &info.hasDisplay, 1);
      std::printf("info %d id=%s name=%s file=%s layout=%s extra=%s display=%d\n", result,
                  Field(info.id, sizeof(info.id)).c_str(), Field(info.name, sizeof(info.name)).c_str(),
                  Field(info.file, sizeof(info.file)).c_str(), Field(info.layout, sizeof(info.layout)).c_str(),
                  Field(info.extra, sizeof(info.extra)).c_str(), static_cast<int>(display));
    } else if (command == "ids") {
      std::vector<std::string> ids { "stale" };
      bool result = VPPlugin_GetAllPluginIds(&ids);
      std::string joined;
      for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
      std::printf("ids %d [%s]\n", result, joined.c_str());
    } else if (command == "send") {
      int target = std::atoi(next());
      std::printf("send %d\n", sendTo(target));
    } else if (command == "setint") {
      int key = std::atoi(next());
      std::printf("setint %d\n", VPPlugin_SetIntValue(key, std::atoi(next())));
    } else if (command == "initdui") {
      const char* id = next();
      std::printf("initdui %d\n", VPPlugin_InitDuiInfo(id, std::atoi(next())));
    } else if (command == "sethandler") {
      std::printf("sethandler %d\n", VPPlugin_SetHandler(&HostCallbackA, &HostCallbackB));
#ifdef MODHOST_TEST_WITH_LINKCORE
    } else if (command == "rawlisten") {
      rawHandle = RawListen(next());
      std::printf("rawlisten %d\n", rawHandle != nullptr);
    } else if (command == "rawsend") {
      int target = std::atoi(next());
      std::printf("rawsend %d\n", RawSend(target, next()));
    } else if (command == "rawsendbig") {
      int target = std::atoi(next());
      std::size_t bytes = std::strtoull(next(), nullptr, 10);
      std::string big(bytes, next()[0]);
      std::printf("rawsendbig %d\n", VPIPC_Send(target, big.data(), static_cast<unsigned>(big.size())));
    } else if (command == "awaitraw") {
      std::string text = next();
      std::printf("awaitraw %d\n", PollUntil([&] { return RawReceived(text); }));
    } else if (command == "rawclose") {
      std::printf("rawclose %d\n", VPIPC_ShutDown(rawHandle));
      rawHandle = nullptr;
    } else if (command == "churn") {
      std::string name = next();
      int clients = std::atoi(next());
      int ids = std::atoi(next());
      std::size_t idBytes = std::strtoull(next(), nullptr, 10);
      std::printf("churn %d\n", Churn(name, clients, ids, idBytes));
#endif
    } else if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(next())));
    } else {
      std::printf("unknown %s\n", command.c_str());
      return 2;
    }
  }
  return 0;
}
