/*
 * Turns two fatal write signals into ordinary errno failures and ends the process through _exit.
 */
#include "platform/process_services.h"

#include <csignal>
#include <unistd.h>

namespace kelb::platform {

void ignoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void suppressErrorDialogs() {}

// Code 256 is masked to 0, which a parent reads as success.
void ExitProcess(DWORD exitCode) { ::_exit(static_cast<int>(exitCode & 0xFFu)); }

}  // namespace kelb::platform
