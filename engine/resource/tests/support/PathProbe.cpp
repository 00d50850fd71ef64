// Reports, one line each, where the engine finds this program:
//   dir <folder>     applicationDirPath
//   module <url>     moduleDirectoryUrl
//   root <url>       applicationRootUrl
//   home <path>      the path of "home:data.txt" through the default aliases

#include <cstdio>

#include "resource/ApplicationPaths.h"
#include "resource/KsUrl.h"
#include "support/Utf8.h"

namespace {

void Print(const char* label, const KsString& text) {
  std::printf("%s %s\n", label, engine_testing::Utf8(text).c_str());
}

}  // namespace

int main() {
  Print("dir", applicationDirPath());
  Print("module", moduleDirectoryUrl());
  Print("root", applicationRootUrl());
  Print("home", KsUrl("home:data.txt").path());
  return 0;
}
