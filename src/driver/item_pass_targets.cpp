/*
 * Sends each applyItem call through one function pointer. It starts at chooseOnFirstCall, which
 * stores the best supported kernel there and runs the item with it, so later passes reach the
 * kernel directly. forceItemPassTarget overwrites the same pointer, before or after the first
 * pass.
 */
#include "driver/item_pass_targets.h"

#include <array>

#include "driver/item_pass.h"
#include "driver/item_pass_kernels.h"

namespace kelb {
namespace {

struct Candidate {
  ItemPassTarget target;
  bool (*supported)();
};

bool hasAvx2() {
  // __builtin_cpu_supports needs this when it may run before static constructors have; repeating
  // it does no harm.
  __builtin_cpu_init();
  // Also false when the operating system does not save the AVX registers.
  return __builtin_cpu_supports("avx2");
}
bool always() { return true; }

// Best first.
constexpr Candidate CANDIDATES[] = {
    {{"avx2", applyItemAvx2}, hasAvx2},
    {{"sse2", applyItemSse2}, always},
};

struct SupportedTargets {
  std::array<ItemPassTarget, std::size(CANDIDATES)> targets;
  std::size_t count = 0;
};

SupportedTargets checkProcessor() {
  SupportedTargets found;
  // Keeps the order of CANDIDATES, so the front entry is the best one. The sse2 row always passes,
  // so the list is never empty and front() is valid.
  for (const Candidate& candidate : CANDIDATES)
    if (candidate.supported()) found.targets[found.count++] = candidate.target;
  return found;
}

void chooseOnFirstCall(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue);

ItemPassFunction activeKernel = chooseOnFirstCall;

void chooseOnFirstCall(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  activeKernel = supportedItemPassTargets().front().apply;
  activeKernel(costTable, bestTable, j, itemValue);
}

}  // namespace

std::span<const ItemPassTarget> supportedItemPassTargets() {
  // Static, so the processor is checked once and the returned span, and pointers into it, stay
  // valid.
  static const SupportedTargets supported = checkProcessor();
  return {supported.targets.data(), supported.count};
}

bool forceItemPassTarget(std::string_view name) {
  for (const ItemPassTarget& target : supportedItemPassTargets()) {
    if (target.name != name) continue;
    activeKernel = target.apply;
    return true;
  }
  return false;
}

void applyItem(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  activeKernel(costTable, bestTable, j, itemValue);
}

}  // namespace kelb
