/*
 * Checks containingFolderName and isDriveLetter against backslash, slash and colon paths.
 */
#include <gtest/gtest.h>

#include "core/KsPath.h"
#include "kernel/TextConversion.h"

TEST(KsPath, ContainingFolderName) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
  };
  // From the cases: a trailing separator names the folder one level up, a colon counts as a
  // separator, and a name with no separator gives empty text.
  const Case cases[] = {
      {u"C:\\dir\\sub\\file.txt", u"sub"}, {u"C:\\dir\\sub\\", u"dir"}, {u"file.txt", u""},
      {u"/opt/veyo/bin/uninstall", u"bin"}, {u"/opt/veyo/", u"opt"},    {u"C:file", u""},
      {u"a:b:c", u"b"},
  };
  for (const Case& c : cases) {
    const KsString folder = containingFolderName(KsString(c.path));
    EXPECT_EQ(std::u16string(folder.data(), folder.length()), c.folder) << winport::Utf16ToUtf8(c.path);
  }
}

TEST(KsPath, IsDriveLetter) {
  EXPECT_TRUE(isDriveLetter(KsString(u"C")));
  EXPECT_TRUE(isDriveLetter(KsString(u"z")));
  EXPECT_FALSE(isDriveLetter(KsString(u"1")));
  EXPECT_FALSE(isDriveLetter(KsString(u"CD")));
  EXPECT_FALSE(isDriveLetter(KsString()));
  // '[' comes right after 'Z', so this checks the upper bound.
  EXPECT_FALSE(isDriveLetter(KsString(u"[")));
}
