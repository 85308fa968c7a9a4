/*
 * Checks how a POSIX signal becomes a Windows exception code, and when an address counts as lying
 * in the stack's guard area. The second answer is an input to the first: for a segmentation fault
 * at an unmapped or protected address it decides between an access violation and a stack overflow.
 * Both functions are called with plain values, so no signal is raised and no real stack is
 * touched.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "platform/posix/signal_translation.h"
#include "platform/windows_exceptions.h"

namespace kelb::platform {
namespace {

TEST(ExceptionCodeFromSignal, MapsEveryFaultSignalAndCode) {
  struct Case {
    int signal;
    int signalCode;
    // Turns SEGV_MAPERR and SEGV_ACCERR into a stack overflow; with SI_KERNEL or SI_USER it
    // changes nothing.
    bool inStackGuard;
    // 0 means that there is no exception to translate to.
    DWORD expected;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, windows_exception::ACCESS_VIOLATION},
      {SIGSEGV, SEGV_ACCERR, false, windows_exception::ACCESS_VIOLATION},
      {SIGSEGV, SEGV_BNDERR, false, windows_exception::ACCESS_VIOLATION},
      {SIGSEGV, SEGV_MAPERR, true, windows_exception::STACK_OVERFLOW},
      {SIGSEGV, SEGV_ACCERR, true, windows_exception::STACK_OVERFLOW},
      {SIGSEGV, SI_KERNEL, false, windows_exception::PRIV_INSTRUCTION},
      {SIGSEGV, SI_KERNEL, true, windows_exception::PRIV_INSTRUCTION},
      {SIGFPE, FPE_INTDIV, false, windows_exception::INT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_INTOVF, false, windows_exception::INT_OVERFLOW},
      {SIGFPE, FPE_FLTDIV, false, windows_exception::FLT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_FLTOVF, false, windows_exception::FLT_OVERFLOW},
      {SIGFPE, FPE_FLTUND, false, windows_exception::FLT_UNDERFLOW},
      {SIGFPE, FPE_FLTRES, false, windows_exception::FLT_INEXACT_RESULT},
      {SIGFPE, FPE_FLTINV, false, windows_exception::FLT_INVALID_OPERATION},
      {SIGFPE, FPE_FLTSUB, false, windows_exception::ARRAY_BOUNDS_EXCEEDED},
      {SIGFPE, 99, false, 0},
      {SIGILL, ILL_PRVOPC, false, windows_exception::PRIV_INSTRUCTION},
      {SIGILL, ILL_ILLOPN, false, windows_exception::ILLEGAL_INSTRUCTION},
      {SIGILL, ILL_ILLOPC, false, windows_exception::ILLEGAL_INSTRUCTION},
      {SIGILL, ILL_PRVREG, false, windows_exception::ILLEGAL_INSTRUCTION},
      {SIGBUS, BUS_ADRERR, false, windows_exception::IN_PAGE_ERROR},
      {SIGBUS, BUS_OBJERR, false, windows_exception::IN_PAGE_ERROR},
      {SIGTRAP, TRAP_TRACE, false, windows_exception::SINGLE_STEP},
      {SIGTRAP, TRAP_BRKPT, false, windows_exception::BREAKPOINT},
      {SIGTRAP, SI_KERNEL, false, windows_exception::BREAKPOINT},
      // Sent by a process (kill, sigqueue, tgkill): never a fault.
      {SIGSEGV, SI_USER, false, 0},
      {SIGSEGV, SI_USER, true, 0},
      {SIGSEGV, SI_QUEUE, false, 0},
      {SIGFPE, SI_TKILL, false, 0},
      {SIGILL, SI_USER, false, 0},
      {SIGBUS, SI_QUEUE, false, 0},
      {SIGTRAP, SI_USER, false, 0},
      // Not a fault signal at all.
      {SIGINT, SI_KERNEL, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exceptionCodeFromSignal(c.signal, c.signalCode, c.inStackGuard), c.expected)
        << "signal " << c.signal << " code " << c.signalCode << " guard " << c.inStackGuard;
}

// The guard runs from 256 pages below low, inclusive, to one page above it, exclusive. With
// 4096-byte pages the gap is 1 MiB, so 0x7feffff00000 is the first address inside and
// 0x7ff000001000 the first one past it.
TEST(InStackGuard, CoversTheGapBelowTheStackAndOnePageAbove) {
  constexpr std::uintptr_t page = 4096;
  const StackBounds stack{0x7ff000000000, 0x7ff000800000};
  struct Case {
    std::uintptr_t address;
    bool expected;
  };
  const Case cases[] = {
      {stack.low - 8, true},
      {stack.low - 1, true},
      {stack.low - 256 * page, true},
      {stack.low - 256 * page - 1, false},
      {stack.low, true},
      {stack.low + page - 1, true},
      {stack.low + page, false},
      {stack.high - 8, false},
      {16, false},
      {0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(inStackGuard(c.address, stack, page), c.expected) << std::hex << c.address;
}

// By range alone, both addresses would fall in the first page above a low end of 0.
TEST(InStackGuard, NothingIsAGuardWhileNoStackIsRecorded) {
  EXPECT_FALSE(inStackGuard(0, StackBounds{}, 4096));
  EXPECT_FALSE(inStackGuard(100, StackBounds{}, 4096));
}

TEST(InStackGuard, AStackNearAddressZeroDoesNotWrapAround) {
  const StackBounds stack{0x10000, 0x20000};
  // Low is only 64 KiB here, less than the 1 MiB gap, so the gap has to end at address 0.
  EXPECT_TRUE(inStackGuard(0, stack, 4096));
  // An unsigned low - address would wrap to 0x10009 here, which looks like a distance within the
  // gap.
  EXPECT_FALSE(inStackGuard(~std::uintptr_t{0} - 8, stack, 4096));
}

}  // namespace
}  // namespace kelb::platform
