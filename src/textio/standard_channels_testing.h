// Hooks into the standard channels for tests; the product never calls them.
#pragma once

#include "textio/standard_channels.h"

namespace kelb {

// Puts other handles in their place, for tests that open the empty name on
// pipes of their own; the next openStandardChannels captures them again.
void replaceStandardHandles(const StandardHandles& handles);

}  // namespace kelb
