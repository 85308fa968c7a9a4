// Code addresses and frames as the reports print and walk them.
#pragma once

#include <cstdint>

namespace kelb {

using CodeAddress = const void*;

}  // namespace kelb

// One link of the frame chain, where each processor's calling convention
// keeps it: Frame, the frame of the function whose frame address
// (__builtin_frame_address(0)) is given (frameAt), the frame of its caller
// (callerOf), and a link as the processor's function entry writes it
// (linkFrame, for chains built by hand).
#if defined(__powerpc64__)
#include "failure/frame_layout_ppc64le.h"
#elif defined(__s390x__)
#include "failure/frame_layout_s390x.h"
#elif defined(__riscv)
#include "failure/frame_layout_riscv64.h"
#else
namespace kelb {

// x86: where the frame pointer points, the caller's frame pointer is saved,
// and above it the return address.
struct Frame {
  const Frame* callerFrame;
  CodeAddress returnAddress;
};

inline const Frame* frameAt(const void* frameAddress) { return static_cast<const Frame*>(frameAddress); }
inline const Frame* callerOf(const Frame* frame) { return frame->callerFrame; }
inline void linkFrame(Frame& frame, const Frame* caller, CodeAddress returnAddress) { frame = {caller, returnAddress}; }

}  // namespace kelb
#endif
