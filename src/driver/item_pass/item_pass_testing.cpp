#include "driver/item_pass/item_pass_testing.h"

#include "driver/item_pass/item_pass_internal.h"

namespace kelb {

std::span<const std::string_view> itemPassTargetNames() { return item_pass_targets_state::builtInTargetNames; }

bool forceItemPassTarget(std::string_view name) {
  for (const ItemPassTarget& target : supportedItemPassTargets()) {
    if (target.name != name) continue;
    item_pass_targets_state::activeTarget = &target;
    return true;
  }
  return false;
}

#if defined(__x86_64__) || defined(__i386__)
ProcessorInstructions replaceProcessorInstructions(const ProcessorInstructions& replacement) {
  const ProcessorInstructions previous = processor_features_state::instructions;
  processor_features_state::instructions = replacement;
  return previous;
}
#endif

}  // namespace kelb
