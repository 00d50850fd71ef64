/*
 * Maps errno values to Win32 error codes, several errno values to one code where Windows has no
 * finer one, and on request stores the result as the thread's last error.
 */
#include "base/ErrorFromErrno.h"

#include <cerrno>

#include "base/ErrorCodes.h"
#include "base/LastError.h"

namespace winport {

DWORD ErrorFromErrno(int error) {
  switch (error) {
    // Zero means no error, so SetLastErrorFromErrno(0) sets the last error to ERROR_SUCCESS.
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // Both permission errors read as access denied.
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EISDIR: return ERROR_DIRECTORY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    // A link or rename across file systems, and an unimplemented call, are both reported as not
    // supported.
    case EXDEV:
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    // Any errno not listed above, such as EINTR, becomes ERROR_INVALID_PARAMETER.
    default: return ERROR_INVALID_PARAMETER;
  }
}

void SetLastErrorFromErrno(int error) { SetLastError(ErrorFromErrno(error)); }

}  // namespace winport
