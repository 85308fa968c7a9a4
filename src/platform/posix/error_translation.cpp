#include "platform/posix/error_translation.h"

#include <cerrno>

namespace kelb::platform {

DWORD windowsErrorFromErrno(int error, OsCall call) {
  switch (error) {
    case ENOENT:       return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:      return ERROR_PATH_NOT_FOUND;
    case EACCES:       return ERROR_ACCESS_DENIED;
    case EPERM:        return ERROR_ACCESS_DENIED;
    case EISDIR:       return ERROR_ACCESS_DENIED;
    case EWOULDBLOCK:  return ERROR_SHARING_VIOLATION;
    case EBUSY:        return ERROR_SHARING_VIOLATION;
    case ETXTBSY:      return ERROR_SHARING_VIOLATION;
    case EMFILE:       return ERROR_TOO_MANY_OPEN_FILES;
    case ENFILE:       return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:        return ERROR_INVALID_HANDLE;
    case EROFS:        return ERROR_WRITE_PROTECT;
    case ENOSPC:       return ERROR_DISK_FULL;
    case EFBIG:        return ERROR_DISK_FULL;
    case EDQUOT:       return ERROR_DISK_FULL;
    case EPIPE:        return ERROR_NO_DATA;
    case EIO:          return call == OsCall::Write ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:        return ERROR_CANT_RESOLVE_FILENAME;
    default:           return ERROR_GEN_FAILURE;
  }
}

}  // namespace kelb::platform
