// Hooks into the processor check for tests, which give CPUID's answers and
// XCR0 in place of the processor's; the product never calls them.
#pragma once

#include "driver/item_pass/processor_features.h"
#include "driver/item_pass/processor_features_state.h"

namespace kelb {

// Makes readProcessorReport execute these in place of CPUID and XGETBV from
// now on; returns the ones it executed before, to be put back.
ProcessorInstructions replaceProcessorInstructions(const ProcessorInstructions& replacement);

}  // namespace kelb
