/*
 * Overwrites all captured handles at once; open channels keep their own copy.
 */
#include "textio/standard_channels_testing.h"

#include "textio/standard_channels_state.h"

namespace kelb {

void replaceStandardHandles(const StandardHandles& replacement) { standard_channels_state::handles = replacement; }

}  // namespace kelb
