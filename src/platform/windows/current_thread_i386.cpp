#include "platform/windows/current_thread.h"

namespace kelb::platform {

std::uint16_t currentStackSegment() {
  std::uint16_t selector;
  __asm__("movw %%ss, %0" : "=r"(selector));
  return selector;
}

// The block's own address, from its self link at offset 0x18 of the segment
// that fs selects.
const NT_TIB* currentThreadBlock() {
  const NT_TIB* block;
  __asm__("movl %%fs:0x18, %0" : "=r"(block));
  return block;
}

}  // namespace kelb::platform
