// The system calls that the POSIX file services and the reading of the main
// stack's bounds make, each through one entry
// of a table (platform/system_call_entry.h), so that a test can make one exact call
// fail, be interrupted or come back short.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/system_call_entry.h"

namespace kelb::platform {

struct SystemCalls {
  SystemCall<int(const char* path, int flags, mode_t mode)> open;
  SystemCall<ssize_t(int fd, void* buffer, std::size_t count)> read;
  SystemCall<ssize_t(int fd, const void* buffer, std::size_t count)> write;
  SystemCall<int(int fd)> close;
  SystemCall<int(int fd, struct stat* info)> fstat;
  SystemCall<int(int fd, int operation)> flock;
  SystemCall<int(int fd, off_t length)> ftruncate;
  SystemCall<int(const char* path, struct stat* info)> stat;
  SystemCall<ssize_t(const char* path, char* buffer, std::size_t size)> readlink;
  SystemCall<int(int fd, int command, int argument)> fcntl;
  SystemCall<int(int resource, struct rlimit* limit)> getrlimit;
};

extern SystemCalls systemCalls;

// A call that a signal interrupted is made again; close is the exception, as
// its descriptor may already be gone.
template <typename Call>
auto retryingInterrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace kelb::platform
