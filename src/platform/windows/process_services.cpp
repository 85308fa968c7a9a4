#include "platform/process_services.h"

#include <windows.h>

namespace kelb::platform {

// WriteFile to a pipe whose reader has gone fails with ERROR_NO_DATA on its
// own; nothing to set up.
void ignoreWriteSignals() {}

// Added to the mode the process inherited, which may hold flags of its own.
void suppressErrorDialogs() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void ExitProcess(DWORD exitCode) { ::ExitProcess(exitCode); }

}  // namespace kelb::platform
