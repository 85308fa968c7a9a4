// Where s390x saves each role's register for a signal handler
// (the cases: signal_context_posix_cases.h): the next instruction in the
// PSW, the frame pointer in %r11, where the back chain that leads to the
// Frame starts, the return address of a call in %r14 and the stack pointer in
// %r15.
#include <gtest/gtest.h>

#include "unit/signal_context_posix_back_chain_cases.h"

namespace kelb::platform {

struct S390xRegisters {
  static auto& nextInstruction(ucontext_t& saved) { return saved.uc_mcontext.psw.addr; }
  static auto& framePointer(ucontext_t& saved) { return saved.uc_mcontext.gregs[11]; }
  static auto& backChain(ucontext_t& saved) { return framePointer(saved); }
  static auto& returnAddress(ucontext_t& saved) { return saved.uc_mcontext.gregs[14]; }
  static auto& stackPointer(ucontext_t& saved) { return saved.uc_mcontext.gregs[15]; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(SignalContextS390x, SignalContext, S390xRegisters);

}  // namespace kelb::platform
