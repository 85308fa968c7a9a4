// The text files' process-wide state: the pending result code, the OS error
// being mapped, the standard handles and channels, and the console flag.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"
#include "textio/text_channel.h"

namespace kelb {

extern std::uint16_t ioResult;
extern std::uint32_t lastOsError;

extern platform::Handle stdInputHandle;
extern platform::Handle stdOutputHandle;
extern platform::Handle stdErrorHandle;

extern TextChannel standardInput;
extern TextChannel standardOutput;
extern TextChannel reportOutput;
extern TextChannel standardError;

extern bool consoleMode;

}  // namespace kelb
