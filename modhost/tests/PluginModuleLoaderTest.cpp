// The loader opens a plug-in library once, checks what it opened and loads that: what happens to
// the name on disk afterwards does not change the library loaded.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modhost/PluginModuleLoader.h"
#include "support/PluginFolder.h"
#include "testing/BuildPaths.h"

using modhost::LibraryFile;
using modhost::PluginModuleEntries;
using modhost::PluginModuleLoader;
using modhost_testing::PluginFolder;

namespace {

std::filesystem::path TestPlugin(const std::string& kind) {
  return ks_testing::LibDir() / "modhost-test-plugins" / ("libtestplugin_" + kind + ".so");
}

// Loads the opened file and calls its initialize entry, which logs the kind of the library.
void LoadAndInitialize(LibraryFile& file) {
  bool loadedAlready = true;
  void* library = file.Load(&loadedAlready);
  ASSERT_NE(library, nullptr);
  EXPECT_FALSE(loadedAlready);
  PluginModuleEntries entries;
  ASSERT_EQ(PluginModuleLoader::ResolvePluginEntries(library, &entries), modhost::kModuleBound);
  entries.initialize();
}

}  // namespace

TEST(PluginModuleLoader, TheLibraryLoadedIsTheFileOpenedWhateverTakesItsNameAfter) {
  PluginFolder folder;
  const std::filesystem::path plugins = folder.pluginFolder();
  const std::filesystem::path elsewhere = folder.path("elsewhere.so");
  std::filesystem::copy_file(TestPlugin("refuse"), elsewhere);
  struct Swap {
    std::string name;
    std::function<void(const std::filesystem::path&)> swap;
  };
  const std::vector<Swap> swaps = {
      {"renamed-over.so", [&](const std::filesystem::path& path) {
         std::filesystem::copy_file(elsewhere, folder.path("copy.so"));
         std::filesystem::rename(folder.path("copy.so"), path);
       }},
      {"link-out.so", [&](const std::filesystem::path& path) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink(elsewhere, path);
       }},
      {"removed.so", [&](const std::filesystem::path& path) { std::filesystem::remove(path); }},
  };
  PluginModuleLoader loader(plugins.string() + "/", folder.programFolder().string() + "/");
  for (const Swap& swap : swaps) {
    folder.addPlugin("good", swap.name);
    LibraryFile file = loader.Open(swap.name);
    ASSERT_TRUE(file) << swap.name;
    swap.swap(plugins / swap.name);
    LoadAndInitialize(file);
  }
  const std::vector<std::string> log = folder.log();
  EXPECT_EQ(log, std::vector<std::string>(swaps.size(), "good initialize"));
  // The name does lead elsewhere now: a file outside the folder, or none.
  EXPECT_FALSE(loader.Open("link-out.so"));
  EXPECT_FALSE(loader.Open("removed.so"));
  LibraryFile renamed = loader.Open("renamed-over.so");
  ASSERT_TRUE(renamed);
  LoadAndInitialize(renamed);
  EXPECT_EQ(folder.log().back(), "refuse initialize");
}
