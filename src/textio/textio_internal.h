// The module state of the text library that its test hooks reach, in one
// section per owner file, each defined there. Only the library's own .cpp
// files include this header, none of its headers
// (tests/rules/test_seams_test.cpp checks that).
#pragma once

#include "textio/standard_channels.h"

namespace kelb {

// standard_channels.cpp: the captured standard handles.
namespace standard_channels_state {
extern StandardHandles handles;
}

}  // namespace kelb
