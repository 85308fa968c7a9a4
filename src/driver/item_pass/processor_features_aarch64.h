// What an arm64 processor lets the item-pass kernels use, as Linux reports
// it in the auxiliary vector (AT_HWCAP): an arm64 program may not read the
// processor's ID registers itself.
#pragma once

#include <cstdint>

namespace kelb {

// True when the hardware capabilities show Advanced SIMD (NEON), with the
// floating-point unit whose registers it shares.
bool asimdUsable(std::uint64_t hwcap);

// This process's AT_HWCAP.
std::uint64_t readHardwareCapabilities();

}  // namespace kelb
