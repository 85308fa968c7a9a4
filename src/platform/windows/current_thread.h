// What the processor's segment registers say about the calling thread: its
// stack segment selector, and where its information block (which keeps the
// extent of its stack) lies.
#pragma once

#include <cstdint>
#include <windows.h>

namespace kelb::platform {

std::uint16_t currentStackSegment();
const NT_TIB* currentThreadBlock();

}  // namespace kelb::platform
