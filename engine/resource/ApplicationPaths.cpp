/*
 * Works out where the running program lives from its module path and turns that into a plain
 * folder and into the file URLs used by the default aliases. ProgramPath asks the system for the
 * full path, growing its buffer until the path fits. The other functions turn separators into '/'
 * and, for the root, step over a build-output folder.
 */
#include "resource/ApplicationPaths.h"

#include <vector>

#include "core/KsPath.h"
#include "kernel/Module.h"

namespace {

constexpr DWORD kFirstPathUnits = 260;
constexpr int kBuildFolderPrefix = 5;

// The program's full path, however long.
KsString ProgramPath() {
  std::vector<WCHAR> buffer(kFirstPathUnits);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer size means the path was cut short, so the buffer doubles (260,
    // 520, ...); a failed call returns 0 and gives an empty path.
    if (length < buffer.size()) return KsString(buffer.data(), static_cast<int>(length));
    buffer.resize(buffer.size() * 2);
  }
}

KsString WithForwardSlashes(const KsString& path) {
  KsString result = path;
  return result.replace(u"\\", u"/");
}

int LastSlash(const KsString& path) {
  const int slash = path.lastIndexOf(u'/');
  const int backslash = path.lastIndexOf(u'\\');
  return slash > backslash ? slash : backslash;
}

bool IsBuildFolderName(const KsString& name) {
  // An empty name would be a prefix of everything.
  if (name.isEmpty()) return false;
  // At most five letters are compared, case ignored: "rel" and "Win32x" both count as build
  // folders, "Bin" does not.
  const int n = name.length() < kBuildFolderPrefix ? name.length() : kBuildFolderPrefix;
  const KsString prefix = name.left(n).toUpper();
  for (const char* buildName : {"Win32", "Debug", "Release"}) {
    if (prefix == KsString(buildName).left(n).toUpper()) return true;
  }
  return false;
}

}  // namespace

const KsString& applicationDirPath() {
  // Kept past the end of main: engine objects destroyed at exit may still ask.
  static const KsString* const folder = [] {
    const KsString program = ProgramPath();
    const int separator = LastSlash(program);
    return new KsString(separator < 0 ? program : program.left(separator));
  }();
  return *folder;
}

KsString moduleDirectoryUrl() {
  if (ProgramPath().isEmpty()) return KsString(u"");
  return KsString(u"file:///") + withoutTrailingSlashes(WithForwardSlashes(applicationDirPath()));
}

KsString applicationRootUrl() {
  const KsString program = ProgramPath();
  return program.isEmpty() ? KsString(u"") : applicationRootUrlFor(program);
}

KsString applicationRootUrlFor(const KsString& programPath) {
  const KsString program = WithForwardSlashes(programPath);
  const int slash = program.lastIndexOf(u'/');
  KsString root = slash < 0 ? KsString(u"") : program.left(slash);
  if (IsBuildFolderName(containingFolderName(program))) root = root.left(root.lastIndexOf(u'/'));
  return KsString(u"file:///") + withoutTrailingSlashes(root);
}
