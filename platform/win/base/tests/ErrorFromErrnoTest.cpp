/*
 * Checks that each listed errno maps to its Win32 code, including zero to ERROR_SUCCESS and two
 * errnos that share one code. It also checks that SetLastErrorFromErrno stores the mapped code
 * where GetLastError reads it.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
#include "base/LastError.h"

namespace {

TEST(ErrorFromErrno, GivesTheWin32CodeThatStandsForTheErrno) {
  const std::pair<int, DWORD> cases[] = {
      {0, ERROR_SUCCESS},           {ENOENT, ERROR_FILE_NOT_FOUND},      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED}, {EPERM, ERROR_ACCESS_DENIED},       {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {ENOEXEC, ERROR_BAD_EXE_FORMAT}, {EEXIST, ERROR_ALREADY_EXISTS},   {EDOM, ERROR_INVALID_PARAMETER},
      {ENOSPC, ERROR_DISK_FULL},     {EDQUOT, ERROR_DISK_FULL},          {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
  };
  // Streaming the errno names the failing case in the test output.
  for (const auto& [error, expected] : cases) EXPECT_EQ(winport::ErrorFromErrno(error), expected) << error;
  winport::SetLastErrorFromErrno(EISDIR);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

}  // namespace
