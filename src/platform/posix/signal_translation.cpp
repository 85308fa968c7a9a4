/*
 * Maps a fault signal and its si_code to a Windows exception code, and tests whether an address
 * falls in the range that an overflowing main stack hits. The translation takes the outcome of
 * such a test as a flag, which matters for SIGSEGV alone. A result of 0 means that no exception
 * code fits.
 */
#include "platform/posix/signal_translation.h"

#include <csignal>

#include "platform/windows_exceptions.h"

namespace kelb::platform {
namespace {

// The kernel keeps this many pages unmapped below a growing stack.
constexpr std::uintptr_t STACK_GUARD_GAP_PAGES = 256;

DWORD segmentationFault(int signalCode, bool inStackGuard) {
  // SI_KERNEL comes without a usable fault address, so it is decided before the guard flag is
  // looked at.
  if (signalCode == SI_KERNEL) return windows_exception::PRIV_INSTRUCTION;  // general protection
  return inStackGuard ? windows_exception::STACK_OVERFLOW : windows_exception::ACCESS_VIOLATION;
}

DWORD arithmeticFault(int signalCode) {
  // clang-format off
  switch (signalCode) {
    case FPE_INTDIV: return windows_exception::INT_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return windows_exception::INT_OVERFLOW;
    case FPE_FLTDIV: return windows_exception::FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return windows_exception::FLT_OVERFLOW;
    case FPE_FLTUND: return windows_exception::FLT_UNDERFLOW;
    case FPE_FLTRES: return windows_exception::FLT_INEXACT_RESULT;
    case FPE_FLTINV: return windows_exception::FLT_INVALID_OPERATION;
    case FPE_FLTSUB: return windows_exception::ARRAY_BOUNDS_EXCEEDED;
    default:         return 0;
  }
  // clang-format on
}

DWORD illegalInstruction(int signalCode) {
  return signalCode == ILL_PRVOPC ? windows_exception::PRIV_INSTRUCTION : windows_exception::ILLEGAL_INSTRUCTION;
}

DWORD trap(int signalCode) {
  // On x86 Linux an int3 arrives with SI_KERNEL, not TRAP_BRKPT; taking whatever is not a trace as
  // a breakpoint covers both.
  return signalCode == TRAP_TRACE ? windows_exception::SINGLE_STEP : windows_exception::BREAKPOINT;
}

}  // namespace

DWORD exceptionCodeFromSignal(int signal, int signalCode, bool inStackGuard) {
  // SI_KERNEL is 0x80 and passes; kill's SI_USER (0) and tgkill's SI_TKILL (-6) stop here.
  if (signalCode <= 0) return 0;
  // clang-format off
  switch (signal) {
    case SIGSEGV: return segmentationFault(signalCode, inStackGuard);
    case SIGFPE:  return arithmeticFault(signalCode);
    case SIGILL:  return illegalInstruction(signalCode);
    case SIGBUS:  return windows_exception::IN_PAGE_ERROR;
    case SIGTRAP: return trap(signalCode);
    default:      return 0;
  }
  // clang-format on
}

bool inStackGuard(std::uintptr_t faultAddress, const StackBounds& stack, std::uintptr_t pageSize) {
  // With empty bounds the range below would become 0 to pageSize, and a null dereference would
  // pass for a stack overflow.
  if (stack.low == 0) return false;
  const std::uintptr_t gap = STACK_GUARD_GAP_PAGES * pageSize;
  // Clamped at 0, as the unsigned subtraction would wrap. With 4096-byte pages the gap is
  // 0x100000: a low bound of 0x7FF00000 gives guardLow 0x7FE00000, and the last address accepted
  // is 0x7FF00FFF.
  const std::uintptr_t guardLow = stack.low > gap ? stack.low - gap : 0;
  return faultAddress >= guardLow && faultAddress < stack.low + pageSize;
}

}  // namespace kelb::platform
