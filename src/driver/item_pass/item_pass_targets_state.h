// The kernel in use, owned by item_pass_targets.cpp: only it and the hooks of
// item_pass_targets_testing.cpp include this header (tools/static-checks.sh
// checks that).
#pragma once

#include "driver/item_pass/item_pass_targets.h"

namespace kelb::item_pass_targets_state {

// Null until the first pass or a forced choice.
extern const ItemPassTarget* activeTarget;

}  // namespace kelb::item_pass_targets_state
