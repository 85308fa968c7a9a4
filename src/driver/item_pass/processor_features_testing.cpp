/*
 * Exchanges the functions that run CPUID and XGETBV, handing back the previous pair for restoring.
 */
#include "driver/item_pass/processor_features_testing.h"

namespace kelb {

ProcessorInstructions replaceProcessorInstructions(const ProcessorInstructions& replacement) {
  const ProcessorInstructions previous = processor_features_state::instructions;
  processor_features_state::instructions = replacement;
  return previous;
}

}  // namespace kelb
