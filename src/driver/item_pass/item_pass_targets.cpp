#include "driver/item_pass/item_pass_targets.h"

#include <iterator>

#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_targets_state.h"
#include "driver/item_pass/processor_features.h"

namespace kelb {
namespace {

struct Candidate {
  ItemPassTarget target;
  bool (*supported)();
};

bool hasAvx2() {
  __builtin_cpu_init();
  // Also false when the operating system does not save the AVX registers.
  return __builtin_cpu_supports("avx2");
}
// Asked of the processor and XCR0 directly: the run-time library's own check
// of AVX-512 differs between compilers and their versions.
bool hasAvx512bw() { return avx512bwUsable(readProcessorReport()); }
bool always() { return true; }

// Best first.
constexpr Candidate CANDIDATES[] = {
    {{"avx512", applyItemAvx512, applyItemPairAvx512, applyItemNarrowAvx512, applyItemPairNarrowAvx512}, hasAvx512bw},
    {{"avx2", applyItemAvx2, applyItemPairAvx2, applyItemNarrowAvx2, applyItemPairNarrowAvx2}, hasAvx2},
    {{"sse2", applyItemSse2, applyItemPairSse2, applyItemNarrowSse2, applyItemPairNarrowSse2}, always},
};
static_assert(std::size(CANDIDATES) == item_pass_targets_state::BUILT_IN_TARGET_COUNT);

constexpr item_pass_targets_state::TargetNames candidateNames() {
  item_pass_targets_state::TargetNames names{};
  std::size_t i = 0;
  for (const Candidate& candidate : CANDIDATES) names[i++] = candidate.target.name;
  return names;
}

// Filled on the first call. A plain flag rather than a function-local static:
// the program has one thread, and a guarded static would pull in the C++
// run-time library just for its lock. constinit: a dynamic initialiser would
// clear the names again after a caller from another file's static
// initialiser (a benchmark registering the kernels) had filled them.
constinit ItemPassTarget supportedTargets[std::size(CANDIDATES)] = {};
std::size_t supportedCount = 0;
bool processorChecked = false;

using item_pass_targets_state::activeTarget;

}  // namespace

constinit const ItemPassTarget* item_pass_targets_state::activeTarget = nullptr;
constinit const item_pass_targets_state::TargetNames item_pass_targets_state::builtInTargetNames = candidateNames();

const ItemPassTarget& activeItemPassTarget() {
  if (activeTarget == nullptr) activeTarget = &supportedItemPassTargets().front();
  return *activeTarget;
}

std::span<const ItemPassTarget> supportedItemPassTargets() {
  if (!processorChecked) {
    for (const Candidate& candidate : CANDIDATES)
      if (candidate.supported()) supportedTargets[supportedCount++] = candidate.target;
    processorChecked = true;
  }
  return {supportedTargets, supportedCount};
}

}  // namespace kelb
