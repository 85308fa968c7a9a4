#include "platform/file_services.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/error_translation.h"
#include "platform/posix/system_calls.h"
#include "platform/windows_errors.h"

namespace kelb::platform {
namespace {

DWORD lastError = 0;

void fail(DWORD windowsError) { lastError = windowsError; }

void failWithErrno(int error, OsCall call) { fail(windowsErrorFromErrno(error, call)); }

// The kernel gives up on a path after this many links.
constexpr int MAX_LINKS_FOLLOWED = 40;

// Whether the directory part of a path exists; a path without one lies in
// the current directory.
bool directoryExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;
  char directory[PATH_MAX];
  const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  struct stat info {};
  return systemCalls.stat.current(directory, &info) == 0 && S_ISDIR(info.st_mode);
}

// Windows reports a missing directory on the path as its own error. For a
// dangling link that is the path the link leads to.
DWORD missingEntryError(const char* path) {
  char resolved[PATH_MAX];
  const std::size_t pathLength = std::strlen(path);
  if (pathLength >= sizeof resolved) return windows_error::FILENAME_EXCED_RANGE;
  std::memcpy(resolved, path, pathLength + 1);
  for (int links = 0; links <= MAX_LINKS_FOLLOWED; ++links) {
    if (!directoryExists(resolved)) return windows_error::PATH_NOT_FOUND;
    char target[PATH_MAX];
    const ssize_t length = systemCalls.readlink.current(resolved, target, sizeof target - 1);
    if (length < 0) return windows_error::FILE_NOT_FOUND;
    target[length] = '\0';
    // A relative target starts from the link's own directory.
    const char* slash = std::strrchr(resolved, '/');
    const std::size_t keep = target[0] == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash - resolved) + 1;
    if (keep + static_cast<std::size_t>(length) >= sizeof resolved) return windows_error::FILENAME_EXCED_RANGE;
    std::memcpy(resolved + keep, target, static_cast<std::size_t>(length) + 1);
  }
  return windows_error::FILE_NOT_FOUND;
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  return retryingInterrupted([&] { return systemCalls.open.current(path, flags | O_NOCTTY, mode); });
}

void closeQuietly(int fd) {
  const int savedErrno = errno;
  systemCalls.close.current(fd);
  errno = savedErrno;
}

// Keeps 0 to 2 free for the standard handles, so that nothing meant for
// standard output can land in a file the program opened.
int moveAboveStandardDescriptors(int fd, bool inheritHandle) {
  if (fd > STDERR_FILENO) {
    if (inheritHandle || systemCalls.fcntl.current(fd, F_SETFD, FD_CLOEXEC) == 0) return fd;
    closeQuietly(fd);
    return -1;
  }
  const int moved = systemCalls.fcntl.current(fd, inheritHandle ? F_DUPFD : F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // EINVAL: the descriptor limit leaves no room above 2, a shortage of
  // descriptors like any other.
  if (moved < 0 && errno == EINVAL) errno = EMFILE;
  closeQuietly(fd);
  return moved;
}

// A file system that keeps no locks at all (NFS without its lock service,
// Lustre without flock, some FUSE file systems) refuses flock itself. The
// lock only stands in for share mode 0, which such a file system cannot keep
// for anybody: the file stays open without it and the run goes on.
bool keepsNoLocks(int error) {
  static_assert(ENOTSUP == EOPNOTSUPP, "one comparison covers both names");
  return error == ENOLCK || error == ENOSYS || error == EOPNOTSUPP;
}

// False with errno set when the file cannot be had exclusively; a lock held
// elsewhere (EWOULDBLOCK) is a sharing violation.
bool lockExclusively(int fd) {
  if (retryingInterrupted([&] { return systemCalls.flock.current(fd, LOCK_EX | LOCK_NB); }) == 0) return true;
  return keepsNoLocks(errno);
}

// A file whose permission bits grant nobody write access stands for the
// read-only attribute, which stops every user, root included.
bool isReadOnly(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int openExisting(const char* path, DWORD desiredAccess) {
  const bool writing = (desiredAccess & file_access::WRITE) != 0;
  return openRetrying(path, writing ? O_WRONLY : O_RDONLY);
}

// CREATE_OR_TRUNCATE: opens an existing file without truncating it (the
// caller truncates once it holds the lock), or creates a new one.
int openForCreateOrTruncate(const char* path, bool& created) {
  created = false;
  int fd = openRetrying(path, O_WRONLY);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  if (errno != EEXIST) return fd;
  // A dangling link, or a file that appeared meanwhile.
  return openRetrying(path, O_WRONLY | O_CREAT, 0666);
}

}  // namespace

Handle CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, bool inheritHandle,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/) {
  char path[PATH_MAX];
  const std::size_t length = std::strlen(fileName);
  if (length >= sizeof path) {
    fail(windows_error::FILENAME_EXCED_RANGE);
    return handle_value::INVALID;
  }
  for (std::size_t i = 0; i <= length; ++i) path[i] = fileName[i] == '\\' ? '/' : fileName[i];

  const bool truncating = creationDisposition == file_disposition::CREATE_OR_TRUNCATE;
  bool created = false;
  int fd = truncating ? openForCreateOrTruncate(path, created) : openExisting(path, desiredAccess);
  if (fd < 0) {
    if (errno == ENOENT)
      fail(missingEntryError(path));
    else
      failWithErrno(errno, OsCall::Open);
    return handle_value::INVALID;
  }
  fd = moveAboveStandardDescriptors(fd, inheritHandle);
  if (fd < 0) {
    failWithErrno(errno, OsCall::Open);
    return handle_value::INVALID;
  }

  struct stat info {};
  if (systemCalls.fstat.current(fd, &info) != 0) {
    failWithErrno(errno, OsCall::Open);
    closeQuietly(fd);
    return handle_value::INVALID;
  }
  if (S_ISDIR(info.st_mode) || (!created && truncating && isReadOnly(info))) {
    fail(windows_error::ACCESS_DENIED);
    systemCalls.close.current(fd);
    return handle_value::INVALID;
  }
  if (S_ISREG(info.st_mode)) {
    if (shareMode == 0 && !lockExclusively(fd)) {
      failWithErrno(errno, OsCall::Open);
      closeQuietly(fd);
      return handle_value::INVALID;
    }
    if (truncating && !created && info.st_size != 0 &&
        retryingInterrupted([&] { return systemCalls.ftruncate.current(fd, 0); }) != 0) {
      failWithErrno(errno, OsCall::Write);
      closeQuietly(fd);
      return handle_value::INVALID;
    }
  }
  return fd;
}

bool ReadFile(Handle handle, void* buffer, DWORD bytesToRead, DWORD* bytesRead) {
  const ssize_t count =
      retryingInterrupted([&] { return systemCalls.read.current(static_cast<int>(handle), buffer, bytesToRead); });
  if (count < 0) {
    *bytesRead = 0;
    failWithErrno(errno, OsCall::Read);
    return false;
  }
  *bytesRead = static_cast<DWORD>(count);
  return true;
}

bool WriteFile(Handle handle, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten) {
  const ssize_t count =
      retryingInterrupted([&] { return systemCalls.write.current(static_cast<int>(handle), buffer, bytesToWrite); });
  if (count < 0) {
    *bytesWritten = 0;
    failWithErrno(errno, OsCall::Write);
    return false;
  }
  *bytesWritten = static_cast<DWORD>(count);
  return true;
}

bool CloseHandle(Handle handle) {
  // Retrying close after EINTR could close a descriptor reused meanwhile.
  if (systemCalls.close.current(static_cast<int>(handle)) == 0) return true;
  failWithErrno(errno, OsCall::Other);
  return false;
}

DWORD GetFileType(Handle handle) {
  struct stat info {};
  if (handle < 0 || systemCalls.fstat.current(static_cast<int>(handle), &info) != 0) return file_type::UNKNOWN;
  if (S_ISCHR(info.st_mode)) return file_type::CHARACTER;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return file_type::PIPE;
  return file_type::DISK;
}

Handle GetStdHandle(DWORD stdHandle) {
  // clang-format off
  switch (stdHandle) {
    case std_handle::INPUT:        return STDIN_FILENO;
    case std_handle::OUTPUT:       return STDOUT_FILENO;
    case std_handle::ERROR_OUTPUT: return STDERR_FILENO;
    default:                       return handle_value::INVALID;
  }
  // clang-format on
}

DWORD GetLastError() { return lastError; }

}  // namespace kelb::platform
