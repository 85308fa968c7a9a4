// The process entry shared by kelb and the test probes: console mode, the
// process-wide signal set-up, the fault filter, the main stack, the x87
// control word, then the routine entered with a null frame link, so that its
// frame is the outermost one a walk reaches.
#pragma once

namespace kelb {

[[noreturn]] void processEntry(void (*routine)());

}  // namespace kelb

// Calls routine with the frame-pointer register cleared; never returns.
extern "C" [[noreturn]] void enterWithNullFrameLink(void (*routine)());
