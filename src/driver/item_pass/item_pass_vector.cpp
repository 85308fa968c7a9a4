// The portable vector kernels: the compiler's generic vectors of 16 bytes,
// which it maps onto the vector unit that the whole architecture has
// (VSX on ppc64le). Each sweep goes downwards from entry j in whole blocks,
// loading a block and the entries one below it before it stores the block;
// the entries below the last whole block go through applyItemReference (or
// applyItemNarrowPlain), and a pair is two single sweeps.
#include <cstring>

#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_sweeps.h"

namespace kelb {
namespace {

using Narrow = std::uint16_t __attribute__((vector_size(16)));
using Wide = std::uint32_t __attribute__((vector_size(16)));
using SignedWide = std::int32_t __attribute__((vector_size(16)));

constexpr std::int32_t NARROW_WIDTH = sizeof(Narrow) / sizeof(std::uint16_t);
constexpr std::int32_t WIDE_WIDTH = sizeof(Wide) / sizeof(std::uint32_t);

template <typename Vector>
Vector load(const void* at) {
  Vector vector;
  std::memcpy(&vector, at, sizeof vector);
  return vector;
}

template <typename Vector>
void store(void* at, Vector vector) {
  std::memcpy(at, &vector, sizeof vector);
}

// 16-bit addition that stops at NARROW_CEILING: a lane that wrapped is set
// whole.
Narrow saturatingAdd(Narrow a, Narrow b) {
  const Narrow sum = a + b;
  return sum | reinterpret_cast<Narrow>(sum < a);
}

Narrow minimum(Narrow a, Narrow b) { return a < b ? a : b; }

// Signed minimum of values summed with wrap-around, as unsigned lanes.
Wide signedMinimum(Wide a, Wide b) { return reinterpret_cast<SignedWide>(a) < reinterpret_cast<SignedWide>(b) ? a : b; }

// The blocks of the two sweeps. Their updates are inlined ahead of the
// operations they call: so each sweep gets the instructions of its loop with
// the update written in it.
struct Blocks {
  static constexpr std::int32_t WIDTH = WIDE_WIDTH;
  static constexpr std::int32_t ROUND = 1;

  static Wide splat(std::int32_t value) { return Wide{} + static_cast<std::uint32_t>(value); }

  [[gnu::always_inline]] static void update(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, Wide one,
                                            Wide value) {
    const Wide cost = signedMinimum(load<Wide>(costTable + p) + one, load<Wide>(costTable + p - 1) + value);
    store(costTable + p, cost);
    store(bestTable + p, signedMinimum(load<Wide>(bestTable + p), cost));
  }
};

struct NarrowBlocks {
  static constexpr std::int32_t WIDTH = NARROW_WIDTH;
  static constexpr std::int32_t ROUND = 1;

  static Narrow splat(std::uint16_t value) { return Narrow{} + value; }

  [[gnu::always_inline]] static void update(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p,
                                            Narrow one, Narrow value) {
    const Narrow cost =
        minimum(saturatingAdd(load<Narrow>(costTable + p), one), saturatingAdd(load<Narrow>(costTable + p - 1), value));
    store(costTable + p, cost);
    store(bestTable + p, minimum(load<Narrow>(bestTable + p), cost));
  }
};

}  // namespace

void applyItemVector(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  applyItemInBlocks<Blocks>(itemValue, j, costTable, bestTable, applyItemReference);
}

void applyItemPairVector(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                         std::int32_t secondValue) {
  applyItemVector(costTable, bestTable, j, firstValue);
  applyItemVector(costTable, bestTable, j + 1, secondValue);
}

void applyItemNarrowVector(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                           std::uint16_t itemValue) {
  applyItemInBlocks<NarrowBlocks>(itemValue, j, costTable, bestTable, applyItemNarrowPlain);
}

void applyItemPairNarrowVector(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                               std::uint16_t firstValue, std::uint16_t secondValue) {
  applyItemNarrowVector(costTable, bestTable, j, firstValue);
  applyItemNarrowVector(costTable, bestTable, j + 1, secondValue);
}

}  // namespace kelb
