#include "platform/process_services.h"

#include <windows.h>

namespace kelb::platform {

// WriteFile to a pipe whose reader has gone fails with ERROR_NO_DATA on its
// own; nothing to set up.
void ignoreWriteSignals() {}

void ExitProcess(DWORD exitCode) { ::ExitProcess(exitCode); }

}  // namespace kelb::platform
