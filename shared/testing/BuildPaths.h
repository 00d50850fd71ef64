#pragma once
// Where the build put its programs and libraries, for tests that start helper programs.

#include <filesystem>

namespace ks_testing {

std::filesystem::path BuildDir();  // $KS_BUILD_DIR, else two levels above the running test program
std::filesystem::path BinDir();
std::filesystem::path LibDir();

}  // namespace ks_testing
