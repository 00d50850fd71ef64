#pragma once
// The names a shared library exports, as `nm -D --defined-only` lists them: what the export tests
// hold each library's surface to.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace ks_testing {

// Plain (mangled) names; nullopt when nm fails or the library cannot be read.
std::optional<std::set<std::string>> DefinedDynamicSymbols(const std::filesystem::path& library);

}  // namespace ks_testing
