// The stack segment selector recorded at process entry, which the fault
// filter compares with a faulting context's.
#pragma once

#include <cstdint>

namespace kelb::platform {

std::uint16_t recordedStackSegment();

}  // namespace kelb::platform
