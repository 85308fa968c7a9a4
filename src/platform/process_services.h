// The kernel32 process exit, and the process-wide set-up that POSIX needs in
// its place.
#pragma once

#include "platform/windows_types.h"

namespace kelb::platform {

// Writing to a pipe whose reader has gone, or past a file-size limit, must
// fail the write with an error instead of killing the process (Windows does
// so on its own).
void ignoreWriteSignals();

// Ends the process at once: nothing is flushed and no exit handler runs. A
// POSIX parent sees the code's low eight bits.
[[noreturn]] void ExitProcess(DWORD exitCode);

}  // namespace kelb::platform
