// How a run ends: the check after each file statement, run-time errors and
// the exit sequence.
#pragma once

#include <cstdint>

#include "failure/code_location.h"
#include "textio/io_result.h"

namespace kelb {

// Where runError hands every error once the failure conversion is installed;
// the hook never returns. Without one, runError records the error and ends the
// program with the plain error report.
using RunErrorHook = void (*)(std::uint16_t code, CodeAddress address, const Frame* frame);
void setRunErrorHook(RunErrorHook hook);

// Returns when no I/O code is pending; otherwise clears it and raises a
// run-time error at the caller's address, right after this call, with the
// caller's frame. Call it through CHECK_IO so that every call site keeps an
// address of its own.
[[gnu::noinline]] void checkIo();

// Run-time error 201 at the caller's address, for input the tables cannot
// hold. Call it through RAISE_RANGE_ERROR, for an address of its own. It
// never returns, but is not declared so: a call known to be the last act of
// its path may end the caller's code, leaving the return address, which the
// report prints, past the caller's end.
[[gnu::noinline]] void raiseRangeError();

[[noreturn]] void runError(std::uint16_t code, CodeAddress address, const Frame* frame);
[[noreturn]] void haltProgram(std::uint8_t code);
[[noreturn]] void endProgram();

}  // namespace kelb

// The call is made only when a code is pending (checkIo would return at
// once otherwise), so that a check costs the usual path one test, or none
// where the compiler sees that nothing can be pending. The empty statement
// differs per line, so the compiler cannot merge two checks into one call
// site.
#define CHECK_IO()                          \
  do {                                      \
    if (::kelb::ioResult() != 0) {          \
      ::kelb::checkIo();                    \
      __asm__ volatile("" ::"i"(__LINE__)); \
    }                                       \
  } while (0)

// Two identical calls that never return would otherwise share one address.
#define RAISE_RANGE_ERROR()               \
  do {                                    \
    __asm__ volatile("" ::"i"(__LINE__)); \
    ::kelb::raiseRangeError();            \
  } while (0)
