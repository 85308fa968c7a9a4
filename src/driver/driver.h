// The program's main routine: reads kelb.in, applies every item to the two
// cost tables and writes the answer to kelb.out.
#pragma once

#include "driver/item_pass/cost_tables.h"

namespace kelb {

// Ends the process through endProgram; never returns.
[[noreturn]] void runDriver();

}  // namespace kelb
