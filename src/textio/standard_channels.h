// Start-up of the four standard channels on the three standard handles.
#pragma once

namespace kelb {

// Captures the standard handles once and opens standardInput, standardOutput,
// reportOutput and standardError on them without any OS call.
void openStandardChannels();

}  // namespace kelb
