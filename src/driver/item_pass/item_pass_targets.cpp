#include "driver/item_pass/item_pass_targets.h"

#include <array>
#include <iterator>

#include "driver/item_pass/item_pass_internal.h"
#include "driver/item_pass/item_pass_kernels.h"
#if defined(__aarch64__)
#include "driver/item_pass/processor_features_aarch64.h"
#elif defined(__x86_64__) || defined(__i386__)
#include "driver/item_pass/processor_features.h"
#endif

namespace kelb {
namespace {

struct BuiltInTarget {
  ItemPassTarget target;
  bool (*supported)();
};

// Every target built in for this processor, best first, each with the
// check that the processor and the operating system support it.
#if defined(__aarch64__)
bool hasNeon() { return asimdUsable(readHardwareCapabilities()); }

constexpr BuiltInTarget BUILT_IN_TARGETS[] = {
    {{"neon", applyItemNeon, applyItemPairNeon, applyItemNarrowNeon, applyItemPairNarrowNeon}, hasNeon},
};
#elif defined(__x86_64__) || defined(__i386__)
bool hasAvx2() {
  __builtin_cpu_init();
  // Also false when the operating system does not save the AVX registers.
  return __builtin_cpu_supports("avx2");
}
// Asked of the processor and XCR0 directly: the run-time library's own check
// of AVX-512 differs between compilers and their versions.
bool hasAvx512bw() { return avx512bwUsable(readProcessorReport()); }
bool always() { return true; }

// Every target built in, best first.
constexpr BuiltInTarget BUILT_IN_TARGETS[] = {
    {{"avx512", applyItemAvx512, applyItemPairAvx512, applyItemNarrowAvx512, applyItemPairNarrowAvx512}, hasAvx512bw},
    {{"avx2", applyItemAvx2, applyItemPairAvx2, applyItemNarrowAvx2, applyItemPairNarrowAvx2}, hasAvx2},
    {{"sse2", applyItemSse2, applyItemPairSse2, applyItemNarrowSse2, applyItemPairNarrowSse2}, always},
};
#elif defined(__powerpc64__)
bool always() { return true; }

// Every ppc64le processor has VSX, which the portable kernels compile to.
constexpr BuiltInTarget BUILT_IN_TARGETS[] = {
    {{"vector", applyItemVector, applyItemPairVector, applyItemNarrowVector, applyItemPairNarrowVector}, always},
    {{"plain", applyItemReference, applyItemPairPlain, applyItemNarrowPlain, applyItemPairNarrowPlain}, always},
};
#elif defined(__s390x__) || defined(__riscv)
bool always() { return true; }

// No vector unit that every processor of the architecture has (s390x before
// z13, riscv64 without V): the portable kernels would be scalar code, and
// slower than the plain pass.
constexpr BuiltInTarget BUILT_IN_TARGETS[] = {
    {{"plain", applyItemReference, applyItemPairPlain, applyItemNarrowPlain, applyItemPairNarrowPlain}, always},
};
#else
static_assert(false, "no item-pass targets for this processor");
#endif

// Their names, for the tests that run every target built in.
constexpr auto BUILT_IN_TARGET_NAMES = [] {
  std::array<std::string_view, std::size(BUILT_IN_TARGETS)> names{};
  std::size_t i = 0;
  for (const BuiltInTarget& builtIn : BUILT_IN_TARGETS) names[i++] = builtIn.target.name;
  return names;
}();

// Filled on the first call. A plain flag rather than a function-local static:
// the program has one thread, and a guarded static would pull in the C++
// run-time library just for its lock. constinit: a dynamic initialiser would
// clear the names again after a caller from another file's static
// initialiser (a benchmark registering the targets) had filled them.
constinit ItemPassTarget supportedTargets[std::size(BUILT_IN_TARGETS)] = {};
std::size_t supportedCount = 0;
bool processorChecked = false;

using item_pass_targets_state::activeTarget;

}  // namespace

constinit const ItemPassTarget* item_pass_targets_state::activeTarget = nullptr;
constinit const std::span<const std::string_view> item_pass_targets_state::builtInTargetNames = BUILT_IN_TARGET_NAMES;

const ItemPassTarget& activeItemPassTarget() {
  if (activeTarget == nullptr) activeTarget = &supportedItemPassTargets().front();
  return *activeTarget;
}

std::span<const ItemPassTarget> supportedItemPassTargets() {
  if (!processorChecked) {
    for (const BuiltInTarget& builtIn : BUILT_IN_TARGETS)
      if (builtIn.supported()) supportedTargets[supportedCount++] = builtIn.target;
    processorChecked = true;
  }
  return {supportedTargets, supportedCount};
}

}  // namespace kelb
