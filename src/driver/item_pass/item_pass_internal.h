// The module state of the item pass that its test hooks reach, in one section
// per owner file, each defined there. Only the library's own .cpp files
// include this header, none of its headers (tests/rules/test_seams_test.cpp
// checks that).
#pragma once

#include <span>
#include <string_view>

#include "driver/item_pass/item_pass_targets.h"
#if defined(__x86_64__) || defined(__i386__)
#include "driver/item_pass/processor_features.h"
#endif

namespace kelb {

// item_pass_targets.cpp: the target in use and the names of those built in.
namespace item_pass_targets_state {

// Null until the first pass or a forced choice.
extern const ItemPassTarget* activeTarget;

// Every target built in, supported here or not, best first.
extern const std::span<const std::string_view> builtInTargetNames;

}  // namespace item_pass_targets_state

#if defined(__x86_64__) || defined(__i386__)
// processor_features.cpp (x86): the instructions readProcessorReport executes.
namespace processor_features_state {
extern ProcessorInstructions instructions;
}
#endif

}  // namespace kelb
