// Only a regular file is opened, one that a link leads to only when links are followed.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modhost/RegularFile.h"
#include "support/PluginFolder.h"

namespace {

TEST(RegularFile, OnlyARegularFileOpensAndALastLinkOnlyWhenFollowed) {
  modhost_testing::PluginFolder folder;
  const std::filesystem::path file = folder.path("file");
  std::ofstream(file) << "text";
  ASSERT_EQ(mkfifo(folder.path("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(file, folder.path("link"));
  std::filesystem::create_symlink(folder.path("fifo"), folder.path("link-to-fifo"));
  struct Case {
    std::string path;
    bool followed;     // opens when the last link is followed
    bool notFollowed;  // opens when it is not
  };
  const std::vector<Case> cases = {
      {file.string(), true, true},
      {folder.path("link").string(), true, false},
      {folder.path("fifo").string(), false, false},
      {folder.path("link-to-fifo").string(), false, false},
      {file.parent_path().string(), false, false},
      {"/dev/null", false, false},
      {folder.path("missing").string(), false, false},
  };
  for (const Case& c : cases) {
    for (const bool follow : {true, false}) {
      const int fd = modhost::OpenRegularFile(c.path, follow);
      EXPECT_EQ(fd >= 0, follow ? c.followed : c.notFollowed) << c.path << " followed " << follow;
      if (fd >= 0) close(fd);
    }
  }
}

}  // namespace
