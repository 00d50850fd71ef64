// Another user's attempt to take a service's name, run as that user by the tests:
//   linkcore_squatter <seconds> <address>...
// binds each address again and again (one that starts with "@" in the abstract namespace), keeps
// what it wins, prints "squatting" once it has tried each once and "won <count>" at the end. Uses
// nothing but the C library, so that it runs from any folder.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool TryToTake(const std::string& address_text) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  socklen_t length = sizeof(address);
  if (address_text[0] == '@') {
    std::memcpy(address.sun_path + 1, address_text.data() + 1, std::min(address_text.size() - 1, sizeof(address.sun_path) - 1));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_text.size());
  } else {
    std::strncpy(address.sun_path, address_text.c_str(), sizeof(address.sun_path) - 1);
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 16) == 0) return true;
  close(fd);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
  const std::vector<std::string> addresses(argv + 2, argv + argc);
  int won = 0;
  bool announced = false;
  while (std::chrono::steady_clock::now() < end) {
    for (const std::string& address : addresses) won += TryToTake(address) ? 1 : 0;
    if (!announced) {
      std::printf("squatting\n");
      std::fflush(stdout);
      announced = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("won %d\n", won);
  return 0;
}
