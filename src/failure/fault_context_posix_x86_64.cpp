#include "failure/fault_context.h"

namespace kelb {
namespace {

// The 128 bytes below the faulting stack pointer may hold the faulting
// function's data (the red zone) and are left alone.
constexpr std::uintptr_t RED_ZONE = 128;

// At entry to a function the stack pointer is 8 below a 16-byte boundary and
// points at the return address.
std::uintptr_t pushReturnAddress(std::uintptr_t stackTop, std::uintptr_t returnAddress) {
  const std::uintptr_t sp = (stackTop & ~std::uintptr_t{15}) - 8;
  *reinterpret_cast<std::uintptr_t*>(sp) = returnAddress;
  return sp;
}

}  // namespace

void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer - RED_ZONE;
  context.stackPointer = pushReturnAddress(top, context.instructionPointer);
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace kelb
