// The system calls that the file services make, each through one entry of a
// table: its name, the function in use and the default. The product only ever
// runs the defaults. A test or a fuzz target puts its own function in an
// entry, so that one exact call fails, is interrupted or comes back short,
// and puts the default back afterwards.
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace kelb::platform {

template <typename Signature>
struct SystemCall {
  using Function = Signature;
  const char* name;
  Function* current;
  Function* const original;
};

struct SystemCalls {
  SystemCall<int(const char* path, int flags, mode_t mode)> open;
  SystemCall<ssize_t(int fd, void* buffer, std::size_t count)> read;
  SystemCall<ssize_t(int fd, const void* buffer, std::size_t count)> write;
  SystemCall<int(int fd)> close;
  SystemCall<int(int fd, struct stat* info)> fstat;
  SystemCall<int(int fd, int operation)> flock;
  SystemCall<int(int fd, off_t length)> ftruncate;
};

extern SystemCalls systemCalls;

}  // namespace kelb::platform
