// The item-pass kernels, one per instruction set, each in a file of its own
// compiled for that instruction set. Call one only on a processor that has it
// (item_pass_targets.h chooses).
//
// Each updates blocks of entries in place, downwards: a block [p, p + width)
// loads every costTable entry it reads before it stores, and the next block
// below reads only entries not yet written, so every sum uses the value from
// before the item, as the plain pass does. The entries left below the last
// whole block go through applyItemReference.
//
// The AVX2 pair kernel applies items j and j + 1 in one sweep. A block at p
// has the first item's entries p .. p + 7 from the block above, computes them
// for p - 8 .. p - 1 from costTable[p - 9 .. p) and hands those down, takes
// the second item's entries p .. p + 7 from both, and writes each table once
// for both items. Its blocks sit on 32-byte boundaries of costTable;
// applyItemPairHead does the entries above the top block. The SSE2 pair
// kernel is two single sweeps.
//
// The narrow kernels (see NarrowItemPassFunction in item_pass_targets.h) work
// on whole blocks on their own boundaries, downwards; the top block keeps its
// lanes above j, and the bottom block's lane 0 takes only the count of the
// items. Entry i - 1 of each lane never comes from a load at entry i - 1
// itself, which splits cache lines: the SSE2 kernels hand each block's loaded
// entries down to the block below, which shifts its lowest one in; the AVX2
// kernels read entries p - 8 .. p + 7 as one load of two aligned halves, so
// that one shift within each half does, without moving data across the halves.
// The pair kernels apply items j and j + 1 in one sweep: each block computes
// the first item's entries of the block below before it stores and hands them
// on.
//
// The NEON kernels (arm64) walk as the SSE2 ones do.
//
// The AVX-512 kernels walk as the AVX2 ones do, 16 entries of 32 bits or 32
// of 16 bits a block, every narrow block on its own 64-byte boundary (one
// cache line). They read each block of costTable once, with aligned loads,
// and hand it down in registers: entry i - 1 of each lane comes from the block
// and the one below by one shift across the register (32-bit) or by a join of
// the two and one shift within each 128-bit half (16-bit). The 32-bit pair
// kernel finishes block 0 itself on tables aligned as the driver's are;
// lanes to leave alone are opmask lanes.
//
// The kernel files include no header with inline functions of their own: an
// inline function emitted in the AVX2 file could be the copy the linker keeps
// for every caller. The walks they share (item_pass_sweeps.h) are templates
// over each file's own types instead.
#pragma once

#include <cstdint>

#include "driver/item_pass/cost_tables.h"
#include "driver/item_pass/item_pass_targets.h"

namespace kelb {

// Each instruction set's kernels, of the four kinds item_pass_targets.h
// describes. The plain ones are for processors without a vector unit that
// every one of them has: the pair as two single sweeps, the narrow ones entry
// by entry. The portable vector ones run on the compiler's generic 16-byte
// vectors.
ItemPassFunction applyItemSse2, applyItemAvx2, applyItemAvx512, applyItemNeon, applyItemVector;
ItemPairPassFunction applyItemPairSse2, applyItemPairAvx2, applyItemPairAvx512, applyItemPairNeon, applyItemPairPlain,
    applyItemPairVector;
NarrowItemPassFunction applyItemNarrowSse2, applyItemNarrowAvx2, applyItemNarrowAvx512, applyItemNarrowNeon,
    applyItemNarrowPlain, applyItemNarrowVector;
NarrowItemPairPassFunction applyItemPairNarrowSse2, applyItemPairNarrowAvx2, applyItemPairNarrowAvx512,
    applyItemPairNarrowNeon, applyItemPairNarrowPlain, applyItemPairNarrowVector;

// The plain downward pass, one entry at a time, kept scalar: what the kernels
// are checked and measured against, and what they leave the entries below
// their last whole block to.
ItemPassFunction applyItemReference;

// Items j and j + 1, entry by entry, for entries j + 1 down to bottom + 1 only;
// entries bottom - 1 and up are read as they were before item j.
// Needs 1 <= bottom <= j.
void applyItemPairHead(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t bottom,
                       std::int32_t firstValue, std::int32_t secondValue);

}  // namespace kelb
