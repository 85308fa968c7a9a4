// The Windows error numbers that GetLastError gives and the layer above
// relies on, each named as in Windows without its ERROR_ prefix.
#pragma once

#include "platform/windows_types.h"

namespace kelb::platform::windows_error {

inline constexpr DWORD FILE_NOT_FOUND = 2;
inline constexpr DWORD PATH_NOT_FOUND = 3;
inline constexpr DWORD TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ACCESS_DENIED = 5;
inline constexpr DWORD INVALID_HANDLE = 6;
inline constexpr DWORD WRITE_PROTECT = 19;
inline constexpr DWORD WRITE_FAULT = 29;
inline constexpr DWORD READ_FAULT = 30;
inline constexpr DWORD GEN_FAILURE = 31;
inline constexpr DWORD SHARING_VIOLATION = 32;
inline constexpr DWORD BROKEN_PIPE = 109;
inline constexpr DWORD DISK_FULL = 112;
inline constexpr DWORD FILENAME_EXCED_RANGE = 206;
// ERROR_NO_DATA; NO_DATA alone is a macro of Windows' socket headers.
inline constexpr DWORD PIPE_BEING_CLOSED = 232;
inline constexpr DWORD CANT_RESOLVE_FILENAME = 1921;

}  // namespace kelb::platform::windows_error
