// The main thread's stack, taken at start: from /proc/self/maps as the C
// library gives it, or, without /proc (a minimal container or chroot, no
// descriptor free at start), from what the process knows of itself.
#pragma once

#include "platform/stack_bounds.h"

namespace kelb::platform {

// The bounds that the C library's pthread_getattr_np gives the main thread,
// from one pass over /proc/self/maps without the C library's stream and
// scanf, which cost kelb's start several times what the rest of it does:
// the top is the page above the C library's record of the stack's start
// (below the argument block), and the extent is RLIMIT_STACK less what lies
// above that top, page-aligned and cut at the mapping below. Empty bounds
// when the file cannot be read, the limit cannot be had or no mapping holds
// that start.
StackBounds mainStackFromMaps();

// The kernel places the program's file name first, at the top of the new
// stack mapping, with the argument block below it; RLIMIT_STACK bounds how
// far below that top the stack may grow, and an overflow faults in the guard
// span under it. Empty bounds when the file name does not lie above the
// caller's frame.
StackBounds mainStackFromArgumentBlock();

}  // namespace kelb::platform
