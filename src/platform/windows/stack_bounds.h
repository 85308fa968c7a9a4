// The stack segment selector recorded at process entry, which the fault
// filter compares with a faulting context's. Flat 32-bit Windows gives every
// thread of a process the same selector: the comparison tells the process's
// stacks from a foreign one, not the main thread from the others.
#pragma once

#include <cstdint>

namespace kelb::platform {

std::uint16_t recordedStackSegment();

}  // namespace kelb::platform
