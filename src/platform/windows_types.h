// The kernel32 types that the layer above speaks.
#pragma once

#include <cstdint>

namespace kelb::platform {

using DWORD = std::uint32_t;
using LONG = std::int32_t;

// A handle is the kernel32 HANDLE's value on Windows, the descriptor itself
// over POSIX; there, descriptors 0 to 2 are only ever the standard handles:
// files the layer opens are moved to 3 or above.
using Handle = std::intptr_t;

// The handle that stands for none, apart from the error number 6
// (windows_error::INVALID_HANDLE). Windows' own name for it is a windows.h
// macro, which would take this constant's name anywhere windows.h is seen.
namespace handle_value {
inline constexpr Handle INVALID = -1;  // INVALID_HANDLE_VALUE
}  // namespace handle_value

}  // namespace kelb::platform
