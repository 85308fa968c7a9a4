// The program's main routine: reads kelb.in, applies every item to the two
// cost tables and writes the answer to kelb.out.
#pragma once

#include <cstdint>

namespace kelb {

inline constexpr std::int32_t TABLE_LAST_INDEX = 5000;
inline constexpr std::int32_t UNREACHED_COST = 50001;

// Ends the process through endProgram; never returns.
[[noreturn]] void runDriver();

}  // namespace kelb
