#include "failure/fault_context.h"
#include "failure/processor_faults.h"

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

// The faulting instruction's address goes into the link register, as a call
// from there would leave it, over a frame of its own that chains to the
// faulting one.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer - PROTECTED_ZONE;
  context.stackPointer = pushCallerFrame(top, context.stackPointer);
  context.linkRegister = context.instructionPointer;
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

// FPSCR all clear: rounding to nearest, every exception's enable bit off
// (and so no trap), no sticky exception bits.
void resetFloatingPoint() { __asm__ volatile("mtfsf 0xff, %0" : : "d"(0.0)); }

}  // namespace kelb
