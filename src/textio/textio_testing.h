// Hooks into the text library for tests and fuzz targets; the product never
// calls them.
#pragma once

#include <cstdint>

#include "textio/standard_channels.h"

namespace kelb {

// The OS error that mapOsError has not yet turned into a code.
std::uint32_t lastOsError();

// Puts other handles in place of the standard ones, for tests that open the
// empty name on pipes of their own; the next openStandardChannels captures
// them again.
void replaceStandardHandles(const StandardHandles& handles);

}  // namespace kelb
