#include "failure/fault_context.h"

namespace kelb {
namespace {

// The 288 bytes below the faulting stack pointer may hold the faulting
// function's saved registers and data (the protected zone) and are left alone.
constexpr std::uintptr_t PROTECTED_ZONE = 288;

// The least frame a function may be called with: back chain, condition
// register, link register and TOC pointer save words, which the callee
// writes in.
constexpr std::uintptr_t MINIMUM_FRAME = 32;

std::uintptr_t pushCallerFrame(std::uintptr_t stackTop, std::uintptr_t backChain) {
  const std::uintptr_t sp = (stackTop & ~std::uintptr_t{15}) - MINIMUM_FRAME;
  *reinterpret_cast<std::uintptr_t*>(sp) = backChain;
  return sp;
}

}  // namespace

// A call leaves the return address in the link register, which the backend
// sets to the faulting instruction when it writes the context back: here the
// stack gets a frame of its own that chains to the faulting one.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer - PROTECTED_ZONE;
  context.stackPointer = pushCallerFrame(top, context.stackPointer);
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace kelb
