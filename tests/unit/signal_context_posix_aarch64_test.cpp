// Where arm64 saves each role's register for a signal handler
// (the cases: signal_context_posix_cases.h): the frame pointer is x29,
// where the Frame lies, and a call leaves its return address in x30, the link
// register.
#include <gtest/gtest.h>

#include "unit/signal_context_posix_frame_pointer_cases.h"

namespace kelb::platform {

struct Aarch64Registers {
  static auto& nextInstruction(ucontext_t& saved) { return saved.uc_mcontext.pc; }
  static auto& stackPointer(ucontext_t& saved) { return saved.uc_mcontext.sp; }
  static auto& framePointer(ucontext_t& saved) { return saved.uc_mcontext.regs[29]; }
  static auto& returnAddress(ucontext_t& saved) { return saved.uc_mcontext.regs[30]; }
  static constexpr std::uint64_t FRAME_BELOW_FRAME_POINTER = 0;
};

INSTANTIATE_TYPED_TEST_SUITE_P(SignalContextAarch64, SignalContext, Aarch64Registers);

}  // namespace kelb::platform
