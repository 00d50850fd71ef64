#include "testing/ExportedSymbols.h"

#include <chrono>
#include <sstream>

#include "testing/ChildProcess.h"

namespace ks_testing {

std::optional<std::set<std::string>> DefinedDynamicSymbols(const std::filesystem::path& library) {
  const std::chrono::seconds deadline { 30 };
  ChildProcess::Options options;
  options.environment = {"LC_ALL=C"};
  ChildProcess nm("nm", {"-D", "--defined-only", library.string()}, options);
  const std::optional<std::string> listing = nm.readToEnd(deadline);
  if (nm.exitCode(deadline) != 0 || !listing) return std::nullopt;
  std::set<std::string> names;
  std::istringstream lines(*listing);
  for (std::string line; std::getline(lines, line);) {
    // "address kind name"; absolute symbols may come without an address.
    std::istringstream fields(line);
    std::string first, second, third;
    fields >> first >> second >> third;
    const std::string& field = third.empty() ? second : third;
    // A versioned symbol shows as "fopen@@GLIBC_2.2.5": the name is what comes before the '@'.
    const std::string name = field.substr(0, field.find('@'));
    if (!name.empty()) names.insert(name);
  }
  return names;
}

}  // namespace ks_testing
