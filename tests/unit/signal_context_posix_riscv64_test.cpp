// Where riscv64 saves each role's register for a signal handler
// (the cases: signal_context_posix_cases.h): the pc stands in for x0, the
// frame pointer is s0, with the Frame (the caller's s0 and the return
// address) in the 16 bytes below it, and a call leaves its return address in
// ra.
#include <gtest/gtest.h>

#include "unit/signal_context_posix_frame_pointer_cases.h"

namespace kelb::platform {

struct Riscv64Registers {
  static auto& nextInstruction(ucontext_t& saved) { return saved.uc_mcontext.__gregs[0]; }
  static auto& returnAddress(ucontext_t& saved) { return saved.uc_mcontext.__gregs[1]; }
  static auto& stackPointer(ucontext_t& saved) { return saved.uc_mcontext.__gregs[2]; }
  static auto& framePointer(ucontext_t& saved) { return saved.uc_mcontext.__gregs[8]; }
  static constexpr std::uint64_t FRAME_BELOW_FRAME_POINTER = 16;
};

INSTANTIATE_TYPED_TEST_SUITE_P(SignalContextRiscv64, SignalContext, Riscv64Registers);

}  // namespace kelb::platform
