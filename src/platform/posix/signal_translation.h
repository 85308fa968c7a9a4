// Which Windows exception a fault signal stands for.
#pragma once

#include <cstdint>

#include "platform/stack_bounds.h"
#include "platform/windows_types.h"

namespace kelb::platform {

// The Windows exception code for a signal and its si_code, or 0 when the
// signal is no processor fault (si_code <= 0: another process sent it).
// inStackGuard tells a SIGSEGV in the main stack's guard range apart.
DWORD exceptionCodeFromSignal(int signal, int signalCode, bool inStackGuard);

// Whether an address lies where an overflowing main stack faults: in the
// kernel's guard gap below its low bound, or within a page above that bound
// (which is rounded to pages when it is recorded).
bool inStackGuard(std::uintptr_t faultAddress, const StackBounds& stack, std::uintptr_t pageSize);

}  // namespace kelb::platform
