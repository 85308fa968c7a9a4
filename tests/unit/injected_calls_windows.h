// The Windows backend's part of injected_calls.h: a failed call leaves its
// error number for GetLastError and returns what kernel32 returns on failure
// (an invalid handle, FALSE, FILE_TYPE_UNKNOWN); a scripted GetLastError
// gives the outcome's number itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <type_traits>

#include "platform/windows/system_calls.h"

namespace kelb::test {

namespace calls {
inline constexpr auto open = &platform::SystemCalls::CreateFileA;
inline constexpr auto read = &platform::SystemCalls::ReadFile;
inline constexpr auto write = &platform::SystemCalls::WriteFile;
inline constexpr auto close = &platform::SystemCalls::CloseHandle;
}  // namespace calls

// The character device that swallows what is written and reads as empty.
inline constexpr const char* NULL_DEVICE = "NUL";

// The errors a test of shared code makes a call fail with.
namespace os_error {
inline constexpr int WRITE_PROTECT = ERROR_WRITE_PROTECT;
inline constexpr int READ_FAULT = ERROR_READ_FAULT;
inline constexpr int WRITE_FAULT = ERROR_WRITE_FAULT;
inline constexpr int DISK_FULL = ERROR_DISK_FULL;
inline constexpr int READER_GONE = ERROR_NO_DATA;
inline constexpr int BAD_HANDLE = ERROR_INVALID_HANDLE;
}  // namespace os_error

template <typename Result, std::size_t Arguments>
Result failedCall(int error) {
  if constexpr (Arguments == 0) {
    return static_cast<Result>(error);
  } else {
    ::SetLastError(static_cast<DWORD>(error));
    if constexpr (std::is_pointer_v<Result>) return static_cast<Result>(INVALID_HANDLE_VALUE);
    return Result{};
  }
}

}  // namespace kelb::test
