// Stands in for the voice client and its two sibling programs. Each run appends one line to the
// file named by $VEYO_FAKE_RECORD: its arguments, argv[0] first, separated by tabs.
// Started as "Veyo.exe" it plays the client and runs until it is ended (two minutes at most, so
// that a failed test leaves nothing behind for long); under any other name it plays a sibling and
// exits at once, or after $VEYO_FAKE_LINGER_MS milliseconds, or once the file named by
// $VEYO_FAKE_HOLD_UNTIL exists (two minutes at most).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr long kClientLifetimeMs = 120000;

void Record(int argc, char** argv) {
  const char* file = std::getenv("VEYO_FAKE_RECORD");
  if (file == nullptr) return;
  std::string line;
  for (int i = 0; i < argc; ++i) line += std::string(i ? "\t" : "") + argv[i];
  line += '\n';
  const int out = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return;
  [[maybe_unused]] const ssize_t written = write(out, line.data(), line.size());
  close(out);
}

}  // namespace

int main(int argc, char** argv) {
  Record(argc, argv);
  const std::string self = argv[0];
  const bool client = self.size() >= 8 && self.compare(self.size() - 8, 8, "Veyo.exe") == 0 &&
                      (self.size() == 8 || self[self.size() - 9] == '/');
  long lingerMs = 0;
  if (client) {
    lingerMs = kClientLifetimeMs;
  } else if (const char* linger = std::getenv("VEYO_FAKE_LINGER_MS")) {
    lingerMs = std::min(std::atol(linger), kClientLifetimeMs);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(lingerMs));
  if (const char* hold = std::getenv("VEYO_FAKE_HOLD_UNTIL"); hold != nullptr && !client) {
    constexpr auto kPoll = std::chrono::milliseconds(2);
    struct stat info {};
    for (long waited = 0; stat(hold, &info) != 0 && waited < kClientLifetimeMs; waited += kPoll.count()) {
      std::this_thread::sleep_for(kPoll);
    }
  }
  return 0;
}
