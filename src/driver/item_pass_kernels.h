// The item-pass kernels, one per instruction set, each in a file of its own
// compiled for that instruction set. Call one only on a processor that has it
// (item_pass_targets.h chooses).
//
// Each updates blocks of entries in place, downwards: a block [p, p + width)
// loads costTable[p - 1 .. p + width - 1) and costTable[p .. p + width) before
// it stores, and the next block below reads only entries not yet written, so
// every sum uses the value from before the item, as the plain pass does. The
// entries left below the last whole block go through applyItemReference.
//
// The kernel files include no header with inline functions of their own: an
// inline function emitted in the AVX2 file could be the copy the linker keeps
// for every caller.
#pragma once

#include <cstdint>

namespace kelb {

void applyItemSse2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue);
void applyItemAvx2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue);

void applyItemReference(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue);

}  // namespace kelb
