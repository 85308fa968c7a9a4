// The frame chain on s390x, built with -mbackchain: the first doubleword of
// every frame is the back chain, the caller's stack pointer, and a function
// saves %r6 to %r15 in its caller's register save area, its return address
// (%r14) 112 bytes up. A function's Frame is therefore its caller's frame,
// which is also what the compiler gives as its frame address.
#pragma once

#include <cstdint>

namespace kelb {

struct Frame {
  const Frame* callerFrame;  // the back chain
  std::uint64_t belowReturnAddress[13];
  CodeAddress returnAddress;  // %r14 as the callee saved it
};

inline const Frame* frameAt(const void* frameAddress) { return static_cast<const Frame*>(frameAddress); }
inline const Frame* callerOf(const Frame* frame) { return frame->callerFrame; }
inline void linkFrame(Frame& frame, const Frame* caller, CodeAddress returnAddress) {
  frame.callerFrame = caller;
  frame.returnAddress = returnAddress;
}

}  // namespace kelb
