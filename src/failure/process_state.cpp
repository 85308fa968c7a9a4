#include "failure/process_state.h"

namespace kelb {

std::uint16_t exitCode = 0;
RunErrorHook runErrorHook = nullptr;
std::uint16_t errorCode = 0;
CodeAddress errorAddress = nullptr;
const Frame* errorFrame = nullptr;

TopLevelHandler topLevelHandler = nullptr;
std::optional<Failure> outOfMemoryFailure;
std::optional<Failure> invalidPointerFailure;
bool reportInProgress = false;

}  // namespace kelb
