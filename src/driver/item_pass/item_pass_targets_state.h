// The kernel in use and the names of those built in, owned by
// item_pass_targets.cpp: only it and the hooks of
// item_pass_targets_testing.cpp include this header (tools/static-checks.sh
// checks that).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "driver/item_pass/item_pass_targets.h"

namespace kelb::item_pass_targets_state {

// Null until the first pass or a forced choice.
extern const ItemPassTarget* activeTarget;

// Every kernel built in, supported here or not, best first.
inline constexpr std::size_t BUILT_IN_TARGET_COUNT = 3;
using TargetNames = std::array<std::string_view, BUILT_IN_TARGET_COUNT>;
extern const TargetNames builtInTargetNames;

}  // namespace kelb::item_pass_targets_state
