// Where ppc64le saves each role's register for a signal handler, by its index
// in the kernel's saved general registers (the cases:
// signal_context_posix_cases.h): the Frame is where the back chain at the
// stack pointer (r1) leads, a call leaves its return address in the link
// register, and a function entered at its global entry point computes its TOC
// from r12.
#include <gtest/gtest.h>

#include "unit/signal_context_posix_back_chain_cases.h"

namespace kelb::platform {

struct Ppc64leRegisters {
  static auto& stackPointer(ucontext_t& saved) { return saved.uc_mcontext.gp_regs[1]; }
  static auto& backChain(ucontext_t& saved) { return stackPointer(saved); }
  static auto& entryAddress(ucontext_t& saved) { return saved.uc_mcontext.gp_regs[12]; }
  static auto& nextInstruction(ucontext_t& saved) { return saved.uc_mcontext.gp_regs[32]; }
  static auto& returnAddress(ucontext_t& saved) { return saved.uc_mcontext.gp_regs[36]; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(SignalContextPpc64le, SignalContext, Ppc64leRegisters);

}  // namespace kelb::platform
