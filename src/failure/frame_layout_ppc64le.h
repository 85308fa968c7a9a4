// The frame chain on 64-bit PowerPC (ELFv2): the first doubleword of every
// frame is the back chain, the caller's stack pointer, and a function saves
// its return address in its caller's frame, 16 bytes up. A function's Frame
// is therefore its caller's frame: where its own back chain leads.
#pragma once

#include <cstdint>

namespace kelb {

struct Frame {
  const Frame* callerFrame;  // the back chain
  std::uint64_t conditionRegisterSave;
  CodeAddress returnAddress;  // the link register saved by the callee
};

// The frame address is the function's own stack pointer, where its back
// chain lies.
inline const Frame* frameAt(const void* frameAddress) { return *static_cast<const Frame* const*>(frameAddress); }
inline const Frame* callerOf(const Frame* frame) { return frame->callerFrame; }
inline void linkFrame(Frame& frame, const Frame* caller, CodeAddress returnAddress) {
  frame.callerFrame = caller;
  frame.returnAddress = returnAddress;
}

}  // namespace kelb
