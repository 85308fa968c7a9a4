#include "failure/fault_context.h"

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

// A call leaves the return address in %r14, which the backend sets to the
// faulting instruction when it writes the context back: here the stack gets
// a save area of its own that chains to the faulting frame. There is no red
// zone below the stack pointer.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer;
  context.stackPointer = pushCallerFrame(top, context.stackPointer);
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace kelb
