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
inline constexpr Handle INVALID_HANDLE = -1;

}  // namespace kelb::platform
