/*
 * Defines the process-wide state with its start values: no code pending, handles invalid, channels
 * unassigned and console mode off.
 */
#include "textio/process_state.h"

namespace kelb {

std::uint16_t ioResult = 0;
std::uint32_t lastOsError = 0;

platform::Handle stdInputHandle = platform::INVALID_HANDLE_VALUE;
platform::Handle stdOutputHandle = platform::INVALID_HANDLE_VALUE;
platform::Handle stdErrorHandle = platform::INVALID_HANDLE_VALUE;

TextChannel standardInput;
TextChannel standardOutput;
TextChannel reportOutput;
TextChannel standardError;

bool consoleMode = false;

}  // namespace kelb
