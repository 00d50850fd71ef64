// A minimal peer of the plug-in service that speaks only the documented messages, written from
// their description and from nothing of modhost's: a client announces its plug-ins once, a server
// keeps every announced id of every client and sends its events to them. It runs the commands its
// arguments name, in order, printing one line per command with its result:
//
//   connect <mode> <name> (1 server, 2 client, on "vpplugin_server_<name>") | saveid <file> |
//   announce <id,id,...> (a client's announcement to the server) | awaitannouncement (a server: one
//   came) | event <target> <id or -> <event> <wparam> <lparam> (a server: target 0 is every client of
//   its table, in ascending order) | eventto <file> ... (the target read from the file) |
//   awaitevent <event> (a client: an event of that id came) | touch <file> | await <file> | report
//
// report prints "message <source> <text>" per message received, the text as the reader sees it (keys
// sorted, no spacing), then a server's table as "table <client> <id,id,...>".

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "VPIPC.h"
#include "testing/WaitUntil.h"

namespace {

constexpr unsigned kLifetimeLimitSeconds = 90;
constexpr std::chrono::seconds kAwaitDeadline { 60 };

struct Received {
  int source;
  nlohmann::json message;
};

std::mutex g_lock;
std::vector<Received> g_received;
std::map<int, std::vector<std::string>> g_table;  // a server's: client id -> every id it announced

// Whether the message's member is the integer.
bool Holds(const nlohmann::json& message, const char* key, long long value) {
  auto member = message.find(key);
  return member != message.end() && member->is_number_integer() && member->get<long long>() == value;
}

// Both roles' listener: the text ends at its NUL or at the size.
bool Listener(void*, int source, const void* data, unsigned size, void**, unsigned*) {
  if (data == nullptr) return false;
  const char* text = static_cast<const char*>(data);
  nlohmann::json message = nlohmann::json::parse(std::string(text, strnlen(text, size)), nullptr, false);
  if (!message.is_object()) return false;
  std::lock_guard<std::mutex> hold(g_lock);
  g_received.push_back({source, message});
  auto list = message.find("plugin_client_pluginlist");
  if (Holds(message, "plugin_client_msg_id", 1) && list != message.end() && list->is_array()) {
    for (const auto& id : *list) {
      if (id.is_string()) g_table[source].push_back(id.get<std::string>());
    }
  }
  return false;
}

bool Any(const std::function<bool(const nlohmann::json&)>& match) {
  std::lock_guard<std::mutex> hold(g_lock);
  for (const Received& received : g_received) {
    if (match(received.message)) return true;
  }
  return false;
}

bool Await(const std::function<bool()>& ready) { return ks_testing::WaitUntil(ready, kAwaitDeadline); }

bool Send(int target, const nlohmann::json& message) {
  const std::string text = message.dump();
  return VPIPC_Send(target, text.c_str(), static_cast<unsigned>(text.size() + 1)) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> SplitIds(const std::string& text) {
  std::vector<std::string> ids;
  std::stringstream stream(text);
  for (std::string id; std::getline(stream, id, ',');) ids.push_back(id);
  return ids;
}

std::string JoinIds(const std::vector<std::string>& ids) {
  std::string joined;
  for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
  return joined;
}

// A server's event: to every client of its table for target 0, else to the target alone.
bool SendEvent(int target, const std::string& pluginId, unsigned eventId, unsigned wparam, unsigned lparam) {
  nlohmann::ordered_json message;
  message["plugin_server_msg_id"] = 256;
  message["plugin_event_id"] = eventId;
  message["plugin_id"] = pluginId == "-" ? "" : pluginId;
  message["plugin_event_wparam"] = wparam;
  message["plugin_event_lparam"] = lparam;
  if (target != 0) return Send(target, message);
  std::vector<int> clients;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    for (const auto& entry : g_table) clients.push_back(entry.first);
  }
  bool sent = !clients.empty();
  for (int client : clients) sent = Send(client, message) && sent;
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  alarm(kLifetimeLimitSeconds);  // a hung peer never outlives its test
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  void* handle = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string command = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    auto number = [&] { return static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10)); };
    bool result = false;
    if (command == "connect") {
      const int mode = std::atoi(next().c_str());
      handle = VPIPC_Connect(mode, ("vpplugin_server_" + next()).c_str());
      result = handle != nullptr && VPIPC_AddListener(handle, &Listener, nullptr) == 0;
    } else if (command == "saveid") {
      const std::string path = next();
      std::ofstream(path + ".part") << VPIPC_GetCommunicationID(handle);
      result = std::rename((path + ".part").c_str(), path.c_str()) == 0;
    } else if (command == "announce") {
      nlohmann::ordered_json message;
      message["plugin_client_msg_id"] = 1;
      message["plugin_client_pluginlist"] = SplitIds(next());
      result = Send(VPIPC_SERVER_COMMUNICATION_ID, message);
    } else if (command == "awaitannouncement") {
      result = Await([] { return Any([](const nlohmann::json& m) { return Holds(m, "plugin_client_msg_id", 1); }); });
    } else if (command == "event" || command == "eventto") {
      const std::string target = next();
      const int id = std::atoi(command == "event" ? target.c_str() : ReadFile(target).c_str());
      const std::string pluginId = next();
      const unsigned eventId = number();
      const unsigned wparam = number();
      result = SendEvent(id, pluginId, eventId, wparam, number());
    } else if (command == "awaitevent") {
      const unsigned eventId = number();
      result = Await([&] {
        return Any([&](const nlohmann::json& m) {
          return Holds(m, "plugin_server_msg_id", 256) && Holds(m, "plugin_event_id", eventId);
        });
      });
    } else if (command == "touch") {
      result = static_cast<bool>(std::ofstream(next()) << "1");
    } else if (command == "await") {
      const std::string path = next();
      result = Await([&] { return access(path.c_str(), F_OK) == 0; });
    } else if (command == "report") {
      std::lock_guard<std::mutex> hold(g_lock);
      for (const Received& received : g_received) {
        std::printf("message %d %s\n", received.source, received.message.dump().c_str());
      }
      for (const auto& entry : g_table) std::printf("table %d %s\n", entry.first, JoinIds(entry.second).c_str());
      result = true;
    } else {
      std::printf("unknown %s\n", command.c_str());
      return 2;
    }
    std::printf("%s %d\n", command.c_str(), result);
  }
  if (handle != nullptr) VPIPC_ShutDown(handle);
  return 0;
}
