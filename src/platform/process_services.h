// The kernel32 process exit, and the process-wide set-up that POSIX needs in
// its place.
#pragma once

#include "platform/windows_types.h"

namespace kelb::platform {

// Writing to a pipe whose reader has gone, or past a file-size limit, must
// fail the write with an error instead of killing the process (Windows does
// so on its own).
void ignoreWriteSignals();

// A failure must reach kelb as an error number or an exception code, never
// as a dialog box that holds an unattended run until somebody clicks (a
// drive without a medium, a fault left to Windows). Nothing to do over POSIX.
void suppressErrorDialogs();

// Ends the process at once: nothing is flushed and no exit handler runs. A
// POSIX parent sees the code's low eight bits.
[[noreturn]] void ExitProcess(DWORD exitCode);

}  // namespace kelb::platform
