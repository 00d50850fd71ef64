// A child program for the process tests. It writes its argv, one argument a line, to the file
// named by $WINPORT_CHILD_RECORD, then sleeps $WINPORT_CHILD_SLEEP_MS milliseconds (at most a
// minute, so that a test that fails never leaves it behind for long) and exits with code 7.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  if (const char* record = std::getenv("WINPORT_CHILD_RECORD")) {
    std::ofstream out(std::string(record) + ".tmp");
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
    out.close();
    std::rename((std::string(record) + ".tmp").c_str(), record);  // readers see all lines or none
  }
  if (const char* sleep = std::getenv("WINPORT_CHILD_SLEEP_MS")) {
    const long ms = std::min(std::atol(sleep), 60000L);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  return 7;
}
