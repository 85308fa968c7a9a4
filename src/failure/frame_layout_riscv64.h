// The frame chain on riscv64: the frame pointer (s0) holds the stack pointer
// the function was entered with, and the function saves its caller's frame
// pointer and its return address in the 16 bytes below it. A Frame is those
// 16 bytes, and its link is the caller's frame pointer, 16 bytes above the
// caller's Frame.
#pragma once

#include <cstdint>

namespace kelb {

struct Frame {
  std::uintptr_t callerFramePointer;
  CodeAddress returnAddress;
};

inline constexpr std::uintptr_t FRAME_BELOW_FRAME_POINTER = sizeof(Frame);

inline const Frame* frameAt(const void* frameAddress) {
  return reinterpret_cast<const Frame*>(reinterpret_cast<std::uintptr_t>(frameAddress) - FRAME_BELOW_FRAME_POINTER);
}
inline const Frame* callerOf(const Frame* frame) {
  return reinterpret_cast<const Frame*>(frame->callerFramePointer - FRAME_BELOW_FRAME_POINTER);
}
inline void linkFrame(Frame& frame, const Frame* caller, CodeAddress returnAddress) {
  frame.callerFramePointer = reinterpret_cast<std::uintptr_t>(caller) + FRAME_BELOW_FRAME_POINTER;
  frame.returnAddress = returnAddress;
}

}  // namespace kelb
