// Reports, one line each, where the engine finds this program:
//   dir <folder>     applicationDirPath
//   module <url>     moduleDirectoryUrl
//   root <url>       applicationRootUrl
//   home <path>      the path of "home:data.txt" through the default aliases

#include <cstdio>
#include <string>

#include "kernel/TextConversion.h"
#include "resource/ApplicationPaths.h"
#include "resource/KsUrl.h"

namespace {

void Print(const char* label, const KsString& text) {
  const std::string utf8 = winport::Utf16ToUtf8(std::u16string_view(text.data(), text.length()));
  std::printf("%s %s\n", label, utf8.c_str());
}

}  // namespace

int main() {
  Print("dir", applicationDirPath());
  Print("module", moduleDirectoryUrl());
  Print("root", applicationRootUrl());
  Print("home", KsUrl("home:data.txt").path());
  return 0;
}
