// The POSIX backend's part of injected_calls.h: a failed call sets errno and
// returns -1.
#pragma once

#include <cerrno>
#include <cstddef>

#include "platform/posix/system_calls.h"

namespace kelb::test {

namespace calls {
inline constexpr auto open = &platform::SystemCalls::open;
inline constexpr auto read = &platform::SystemCalls::read;
inline constexpr auto write = &platform::SystemCalls::write;
inline constexpr auto close = &platform::SystemCalls::close;
}  // namespace calls

// The character device that swallows what is written and reads as empty.
inline constexpr const char* NULL_DEVICE = "/dev/null";

// The errors a test of shared code makes a call fail with.
namespace os_error {
inline constexpr int WRITE_PROTECT = EROFS;
inline constexpr int READ_FAULT = EIO;
inline constexpr int WRITE_FAULT = EIO;
inline constexpr int DISK_FULL = ENOSPC;
inline constexpr int READER_GONE = EPIPE;
inline constexpr int BAD_HANDLE = EBADF;
}  // namespace os_error

template <typename Result, std::size_t /*Arguments*/>
Result failedCall(int error) {
  errno = error;
  return static_cast<Result>(-1);
}

}  // namespace kelb::test
