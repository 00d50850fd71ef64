/*
 * Checks the path helpers against a temporary home and the built library. The add-on folder must
 * sit under the data home. moduleFolderOf must agree with appRootPath for the test program and
 * find libksutility.so for library code, and libraries must load only by absolute path.
 */
#include "ksutility/KsAppPath.h"
#include "ksutility/KsModule.h"
#include "testing/TempHome.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(KsAppPathTest, AddonsFolderLivesUnderTheDataHome) {
  // The expected folder is taken from this TempHome's data home, and the lookup runs while it is
  // in scope.
  ks_testing::TempHome home;
  const QString path = QDir::fromNativeSeparators(KsUtility::AppDataPath::GetOpenplatformAddonsexPath());
  EXPECT_EQ(path, QString::fromStdString(home.dataHome().string()) + QStringLiteral("/kestrin/veyo/addonsex/"));
}

TEST(KsAppPathTest, ModuleFolderIsTheFolderOfTheCode) {
  // Static, so its address lies in the test program's own image rather than on the stack.
  static const int inThisProgram = 0;
  const QString ofProgram = KsUtility::system::moduleFolderOf(&inThisProgram);
  EXPECT_EQ(ofProgram, KsUtility::app::appRootPath());
  // A function of the library gives an address inside libksutility.so, so its folder must hold
  // that file.
  const QString ofLibrary = KsUtility::system::moduleFolderOf(reinterpret_cast<const void*>(&KsUtility::app::appRootPath));
  EXPECT_TRUE(QFileInfo::exists(ofLibrary + QStringLiteral("libksutility.so"))) << ofLibrary.toStdString();
  EXPECT_TRUE(KsUtility::system::moduleFolderOf(nullptr).isEmpty());
}

TEST(KsAppPathTest, LibrariesLoadOnlyByAbsolutePath) {
  const QString folder = KsUtility::system::moduleFolderOf(reinterpret_cast<const void*>(&KsUtility::app::appRootPath));
  void* library = KsUtility::system::loadLibraryEx(folder + QStringLiteral("libksutility.so"));
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(KsUtility::system::getProcAddress(library, "no_such_export_anywhere"), nullptr);
  // Refused by name even though the same library is already loaded.
  EXPECT_EQ(KsUtility::system::loadLibraryEx(QStringLiteral("libksutility.so")), nullptr);  // never searched for
  EXPECT_EQ(KsUtility::system::loadLibraryEx(folder + QStringLiteral("libmissing.so")), nullptr);
  EXPECT_EQ(KsUtility::system::getProcAddress(nullptr, "x"), nullptr);
}

}  // namespace
