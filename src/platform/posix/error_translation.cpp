/*
 * Turns the errno of a failed call into a Windows error number through one stateless switch.
 * Several errno values share a number, so the original cannot be recovered from the result.
 */
#include "platform/posix/error_translation.h"

#include <cerrno>

#include "platform/windows_errors.h"

namespace kelb::platform {

DWORD windowsErrorFromErrno(int error, OsCall call) {
  // clang-format off
  switch (error) {
    // When an open fails with ENOENT, CreateFileA asks missingEntryError instead, which can tell a
    // missing directory from a missing file.
    case ENOENT:       return windows_error::FILE_NOT_FOUND;
    case ENOTDIR:      return windows_error::PATH_NOT_FOUND;
    case EACCES:       return windows_error::ACCESS_DENIED;
    case EPERM:        return windows_error::ACCESS_DENIED;
    case EISDIR:       return windows_error::ACCESS_DENIED;
    // A non-blocking flock fails with this while the lock is held elsewhere.
    case EWOULDBLOCK:  return windows_error::SHARING_VIOLATION;
    case EBUSY:        return windows_error::SHARING_VIOLATION;
    case ETXTBSY:      return windows_error::SHARING_VIOLATION;
    case EMFILE:       return windows_error::TOO_MANY_OPEN_FILES;
    case ENFILE:       return windows_error::TOO_MANY_OPEN_FILES;
    case EBADF:        return windows_error::INVALID_HANDLE;
    case EROFS:        return windows_error::WRITE_PROTECT;
    case ENOSPC:       return windows_error::DISK_FULL;
    case EFBIG:        return windows_error::DISK_FULL;
    case EDQUOT:       return windows_error::DISK_FULL;
    case EPIPE:        return windows_error::PIPE_BEING_CLOSED;
    // Open and Other count as reads here: only Write gives WRITE_FAULT.
    case EIO:          return call == OsCall::Write ? windows_error::WRITE_FAULT : windows_error::READ_FAULT;
    case ENAMETOOLONG: return windows_error::FILENAME_EXCED_RANGE;
    case ELOOP:        return windows_error::CANT_RESOLVE_FILENAME;
    // Any errno not listed, such as EINVAL, ends here.
    default:           return windows_error::GEN_FAILURE;
  }
  // clang-format on
}

}  // namespace kelb::platform
