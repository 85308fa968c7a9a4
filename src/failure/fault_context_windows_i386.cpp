#include "failure/fault_context.h"

namespace kelb {
namespace {

// There is no red zone on i386. At entry to a function the stack pointer
// points at the return address, 4 below a 16-byte boundary: more than the
// Windows ABI promises, what code built for the 16-byte one expects.
std::uintptr_t pushReturnAddress(std::uintptr_t stackTop, std::uintptr_t returnAddress) {
  const std::uintptr_t sp = (stackTop & ~std::uintptr_t{15}) - 4;
  *reinterpret_cast<std::uintptr_t*>(sp) = returnAddress;
  return sp;
}

}  // namespace

void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer;
  context.stackPointer = pushReturnAddress(top, context.instructionPointer);
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace kelb
