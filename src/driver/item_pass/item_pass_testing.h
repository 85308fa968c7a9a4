// Hooks into the item pass for tests and benchmarks, which run every target
// this processor supports; the product never calls them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/item_pass/item_pass_targets.h"
#if defined(__x86_64__) || defined(__i386__)
#include "driver/item_pass/processor_features.h"
#endif

namespace kelb {

// The names of every target built in, supported here or not, best first.
std::span<const std::string_view> itemPassTargetNames();

// Makes applyItems, and the calls below, use the named target from now on;
// false, and nothing changed, when this processor does not support it or
// there is none so named.
bool forceItemPassTarget(std::string_view name);

#if defined(__x86_64__) || defined(__i386__)
// Makes readProcessorReport execute these in place of CPUID and XGETBV from
// now on, for tests that give answers of their own; returns the ones it
// executed before, to be put back (x86).
ProcessorInstructions replaceProcessorInstructions(const ProcessorInstructions& replacement);
#endif

// The active target's kernels (see item_pass_targets.h for what each does).
inline void applyItem(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  activeItemPassTarget().apply(costTable, bestTable, j, itemValue);
}

inline void applyItemPair(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                          std::int32_t secondValue) {
  activeItemPassTarget().applyPair(costTable, bestTable, j, firstValue, secondValue);
}

inline void applyItemNarrow(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                            std::uint16_t itemValue) {
  activeItemPassTarget().applyNarrow(costTable, bestTable, j, itemValue);
}

inline void applyItemPairNarrow(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                                std::uint16_t firstValue, std::uint16_t secondValue) {
  activeItemPassTarget().applyNarrowPair(costTable, bestTable, j, firstValue, secondValue);
}

}  // namespace kelb
