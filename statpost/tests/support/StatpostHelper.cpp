// A second process for the tests: it loads the same code as the library and works on the shared
// parameter block or the machine id, as its first argument says.
//   set <product> <params>           start up as product, set the params, shut down
//   stress <product> <count>         set "n=<i>" for i = 1..count, checking each write reads back
//   hold [stop]                      take the block's lock, say "locked", keep it until a line
//                                    comes on the input (stopped by its own SIGSTOP first with
//                                    "stop"), then let it go and say "let go"
//   serve                            one command a line from the input, each answered by a line:
//                                    "start <product>", "set <params>", "shutdown", "text"
//   exports                          call every export once, its log on the output, and print
//                                    "<export> <milliseconds>" for each, then "done"
//   machineid                        start up, wait for the machine id, print it
//   startexit [digest]               start up and return from main at once, without shutting down;
//                                    an exit handler registered after the start-up prints "exiting";
//                                    with "digest", main takes an MD5 after the start-up
//   early                            post before start-up, start up on the input line "start",
//                                    shut down when the input ends
//   forkexit <rounds> <ms>           start up as "veyo" with x=1, then each round fork a child that
//                                    calls exit() at once; print "ended <n> hung <m>" (n children
//                                    ended with 0, m did not end within ms and were killed), then
//                                    keep going until the input ends
//   forkset <product> <params>       start up, set the params, fork, print "child <pid>", shut down
//                                    and end; the child sets the params of each input line "set
//                                    <params>" (answering "set"), and calls exit() when the input ends

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "MachineId.h"
#include "Statpost.h"
#include "StatpostDataReport.h"
#include "kernel/TextConversion.h"
#include "testing/WaitUntil.h"
#include "vpcommon/VPCoder.h"

using vp::tally::StatpostDataReport;

namespace {

std::u16string Wide(const char* text) { return winport::Utf8ToUtf16(text); }

int Set(const char* product, const char* params) {
  if (!StartUpTallyModule(Wide(product).c_str(), u"helper", u"", u"")) return 2;
  SetGlobalExtendParam(Wide(params).c_str());
  ShutDownTallyModule();
  return 0;
}

int Stress(const char* product, int count) {
  if (!StartUpTallyModule(Wide(product).c_str(), u"helper", u"", u"")) return 2;
  int lost = 0;
  for (int i = 1; i <= count; ++i) {
    const std::u16string params = u"n=" + Wide(std::to_string(i).c_str());
    SetGlobalExtendParam(params.c_str());
    if (StatpostDataReport::Instance().parameterBlock().productParams(Wide(product)) != params) ++lost;
  }
  std::printf("lost %d\n", lost);
  ShutDownTallyModule();
  return lost == 0 ? 0 : 1;
}

int Hold(bool stop) {
  {
    auto hold = StatpostDataReport::Instance().parameterBlock().hold();
    if (!hold.locked()) return 2;
    std::printf("locked\n");
    std::fflush(stdout);
    if (stop) raise(SIGSTOP);
    std::string line;
    std::getline(std::cin, line);
  }
  std::printf("let go\n");
  std::fflush(stdout);
  return 0;
}

int Serve() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::u16string argument = space == std::string::npos ? u"" : Wide(line.substr(space + 1).c_str());
    if (command == "start") {
      std::printf("%d\n", StartUpTallyModule(argument.c_str(), u"helper", u"", u"") ? 1 : 0);
    } else if (command == "set") {
      SetGlobalExtendParam(argument.c_str());
      std::printf("set\n");
    } else if (command == "shutdown") {
      ShutDownTallyModule();
      std::printf("shut down\n");
    } else if (command == "text") {
      std::printf("[%s]\n",
                  winport::Utf16ToUtf8(StatpostDataReport::Instance().parameterBlock().text()).c_str());
    } else {
      return 64;
    }
    std::fflush(stdout);
  }
  return 0;
}

// Each export once, timed; the log lines go to the output between the timings.
int Exports() {
  dup2(STDOUT_FILENO, STDERR_FILENO);
  const auto timed = [](const char* name, const auto& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("%s %lld\n", name,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    std::fflush(stdout);
  };
  const StatpostReportInfo info {u"g", nullptr, nullptr, nullptr, nullptr};
  timed("StartUpTallyModule", [] { StartUpTallyModule(u"veyo", u"helper", u"", u""); });
  timed("SetGlobalExtendParam", [] { SetGlobalExtendParam(u"x=1"); });
  timed("PostAction", [] { PostAction(u"g", u"p", 0, nullptr); });
  timed("PostCustomInfo", [&] { PostCustomInfo(&info, u"/a", false, 0, nullptr); });
  timed("PostError", [&] { PostError(&info, 1, 0, u"", 0, nullptr); });
  timed("PostErrorSync", [&] { PostErrorSync(&info, 1, 0, u"", 0, nullptr); });
  timed("SetGlobalExtendParam", [] { SetGlobalExtendParam(u"x=2"); });
  timed("ShutDownTallyModule", [] { ShutDownTallyModule(); });
  std::printf("params [%s]\n",
              winport::Utf16ToUtf8(StatpostDataReport::Instance().parameterBlock().productParams(u"veyo")).c_str());
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

int MachineIdOf() {
  StartUpTallyModule(u"helper", u"helper", u"", u"");
  ShutDownTallyModule();  // joins the machine-id thread
  std::printf("%s\n", winport::Utf16ToUtf8(StatpostDataReport::Instance().fields().machineId).c_str());
  return 0;
}

// Ends while the library's threads may still be at work (the machine-id thread setting up its
// libraries): the exit handlers alone must stop them before those libraries are torn down. A digest
// taken in main, as by a program that uses the crypto library itself, sets that library up after
// the report object was made, unless the report object did so first.
int StartExit(bool digest) {
  if (!StartUpTallyModule(u"veyo", u"helper", u"", u"")) return 2;
  if (digest && vp::VPCoder::encode_to_md5("x").empty()) return 2;
  std::atexit([] {
    std::printf("exiting\n");
    std::fflush(stdout);
  });
  return 0;
}

// A process that has not started the library yet: one report queued and one sent at once, each
// result printed; the queued one can only go out after the start-up that the test asks for.
int Early() {
  const StatpostReportInfo info {u"early", nullptr, nullptr, nullptr, nullptr};
  std::printf("queued %d\n", PostError(&info, 1, 0, u"queued", 0, nullptr) ? 1 : 0);
  std::printf("sync %d\n", PostErrorSync(&info, 2, 0, u"sync", 0, nullptr) ? 1 : 0);
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line) || line != "start") return 2;
  std::printf("started %d\n", StartUpTallyModule(u"veyo", u"desk", u"100", u"u42") ? 1 : 0);
  std::fflush(stdout);
  while (std::getline(std::cin, line)) {
  }
  ShutDownTallyModule();
  return 0;
}

// Starts up with the machine id already cached and waits until the machine-id thread has published
// it, so that no fork copies that thread half-way through a library's set-up (its locks held by a
// thread the child has not).
bool StartWithKnownMachineId(const char* product) {
  constexpr char16_t kKnownId[] = u"0123456789abcdef0123456789abcdef";
  if (!vp::tally::MachineId::WriteCache(kKnownId)) return false;
  if (!StartUpTallyModule(Wide(product).c_str(), u"helper", u"", u"")) return false;
  return ks_testing::WaitUntil([&] { return StatpostDataReport::Instance().fields().machineId == kKnownId; });
}

enum class ChildEnd { Clean, Failed, Hung };

// How the child ended; one that has not within the time is killed.
ChildEnd WaitForEnd(pid_t child, std::chrono::milliseconds time) {
  int status = 0;
  if (!ks_testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, time)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return ChildEnd::Hung;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::Clean : ChildEnd::Failed;
}

int ForkExit(int rounds, std::chrono::milliseconds time) {
  if (!StartWithKnownMachineId("veyo")) return 2;
  SetGlobalExtendParam(u"x=1");
  int ended = 0;
  int hung = 0;
  // Each child is made while the worker waits for tasks. (One made while the worker runs a task
  // never frees that task, which only the parent's thread holds: LeakSanitizer reports it.)
  for (int round = 0; round < rounds; ++round) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) std::exit(0);  // the exit handlers run, the report object's teardown among them
    const ChildEnd end = child > 0 ? WaitForEnd(child, time) : ChildEnd::Failed;
    if (end == ChildEnd::Clean) ++ended;
    if (end == ChildEnd::Hung) ++hung;
  }
  std::printf("ended %d hung %d\n", ended, hung);
  std::fflush(stdout);
  for (std::string line; std::getline(std::cin, line);) {
  }
  ShutDownTallyModule();
  return 0;
}

int ForkSet(const char* product, const char* params) {
  if (!StartWithKnownMachineId(product)) return 2;
  SetGlobalExtendParam(Wide(params).c_str());
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child > 0) {
    std::printf("child %d\n", static_cast<int>(child));
    std::fflush(stdout);
    ShutDownTallyModule();
    return 0;  // ends first; its exit handlers let the block go
  }
  for (std::string line; std::getline(std::cin, line);) {
    if (line.rfind("set ", 0) != 0) std::exit(64);
    SetGlobalExtendParam(Wide(line.substr(4).c_str()).c_str());
    std::printf("set\n");
    std::fflush(stdout);
  }
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "set") == 0) return Set(argv[2], argv[3]);
  if (argc >= 4 && std::strcmp(argv[1], "stress") == 0) return Stress(argv[2], std::atoi(argv[3]));
  if (argc >= 2 && std::strcmp(argv[1], "hold") == 0) return Hold(argc >= 3 && std::strcmp(argv[2], "stop") == 0);
  if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) return Serve();
  if (argc >= 2 && std::strcmp(argv[1], "exports") == 0) return Exports();
  if (argc >= 2 && std::strcmp(argv[1], "machineid") == 0) return MachineIdOf();
  if (argc >= 2 && std::strcmp(argv[1], "early") == 0) return Early();
  if (argc >= 2 && std::strcmp(argv[1], "startexit") == 0) {
    return StartExit(argc >= 3 && std::strcmp(argv[2], "digest") == 0);
  }
  if (argc >= 4 && std::strcmp(argv[1], "forkexit") == 0) {
    return ForkExit(std::atoi(argv[2]), std::chrono::milliseconds(std::atoi(argv[3])));
  }
  if (argc >= 4 && std::strcmp(argv[1], "forkset") == 0) return ForkSet(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: statpost_helper set|stress|hold|serve|exports|machineid|startexit|early|forkexit|forkset ...\n");
  return 64;
}
