#include "failure/fault_context.h"

namespace kelb {
namespace {

// The stack pointer stays 16-byte aligned; arm64 Linux has no red zone.
constexpr std::uintptr_t STACK_ALIGNMENT = 16;

}  // namespace

// A call on arm64 leaves the return address in the link register, not on the
// stack: the backend sets it to the faulting instruction when it writes the
// context back, so that only the stack and the instruction pointer move here.
void resumeInRoutine(platform::Context& context, void (*routine)(), std::uintptr_t stackTop) {
  const std::uintptr_t top = stackTop != 0 ? stackTop : context.stackPointer;
  context.stackPointer = top & ~(STACK_ALIGNMENT - 1);
  context.instructionPointer = reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace kelb
