#include "failure/fault_context.h"
#include "failure/processor_faults.h"

namespace kelb {
namespace {

// The register save area a caller gives every function it calls, at the
// callee's stack pointer: the back chain first, and the callee's %r6 to %r15
// from byte 48 on.
constexpr std::uintptr_t REGISTER_SAVE_AREA = 160;

std::uintptr_t pushCallerFrame(std::uintptr_t stackTop, std::uintptr_t backChain) {
  const std::uintptr_t sp = (stackTop & ~std::uintptr_t{15}) - REGISTER_SAVE_AREA;
  *reinterpret_cast<std::uintptr_t*>(sp) = backChain;
  return sp;
}

}  // namespace

// The faulting instruction's address goes into %r14, as a call from there
// would leave it, over a save area of its own that chains to the faulting
// frame. There is no red zone below the stack pointer.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer;
  context.stackPointer = pushCallerFrame(top, context.stackPointer);
  context.linkRegister = context.instructionPointer;
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

// The floating-point control register all clear: rounding to nearest, every
// exception's mask off (and so no trap), no flags.
void resetFloatingPoint() { __asm__ volatile("sfpc %0" : : "d"(0)); }

}  // namespace kelb
