// Code addresses and frames as the reports print and walk them.
#pragma once

namespace kelb {

using CodeAddress = const void*;

// One link of the frame-pointer chain: where the frame pointer points, the
// caller's frame pointer is saved, and above it the return address.
struct Frame {
  const Frame* callerFrame;
  CodeAddress returnAddress;
};

}  // namespace kelb
