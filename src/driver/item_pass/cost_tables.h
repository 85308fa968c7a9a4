// The shape of the two cost tables, their starting cost and the narrow pass's
// bounds and blocks. Constants only: the vector kernels include this too. The
// storage of a whole item pass, CostTables, is in item_pass.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelb {

inline constexpr std::int32_t TABLE_LAST_INDEX = 5000;
inline constexpr std::int32_t UNREACHED_COST = 50001;

// The narrow pass keeps both tables in 16-bit unsigned entries that saturate
// at NARROW_CEILING. It runs only when every item value lies in 0 to
// NARROW_VALUE_BOUND, where it gives bestTable exactly; why, in item_pass.h.
inline constexpr std::int32_t NARROW_CEILING = 65535;
inline constexpr std::int32_t NARROW_VALUE_BOUND = INT32_MAX - (UNREACHED_COST + TABLE_LAST_INDEX);

// The narrow kernels work on whole aligned blocks of up to 32 entries (16 for
// AVX2, 32 for AVX-512), the top one holding entry j; the narrow tables are
// rounded up to whole blocks of the widest.
inline constexpr std::int32_t NARROW_BLOCK = 32;
inline constexpr std::size_t NARROW_TABLE_SLOTS = (TABLE_LAST_INDEX / NARROW_BLOCK + 1) * NARROW_BLOCK;
inline constexpr std::size_t TABLE_ALIGNMENT = 64;

}  // namespace kelb
