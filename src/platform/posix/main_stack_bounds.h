// The main thread's stack, worked out from what the process knows of itself
// without /proc: for a minimal container or chroot, or when no descriptor is
// free to read /proc/self/maps at start.
#pragma once

#include "platform/stack_bounds.h"

namespace kelb::platform {

// The kernel places the program's file name first, at the top of the new
// stack mapping, with the argument block below it; RLIMIT_STACK bounds how
// far below that top the stack may grow, and an overflow faults in the guard
// span under it. Empty bounds when the file name does not lie above the
// caller's frame.
StackBounds mainStackFromArgumentBlock();

}  // namespace kelb::platform
