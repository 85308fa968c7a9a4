// The captured standard handles, owned by standard_channels.cpp: only it and
// the hooks of standard_channels_testing.cpp include this header
// (tools/static-checks.sh checks that).
#pragma once

#include "textio/standard_channels.h"

namespace kelb::standard_channels_state {

extern StandardHandles handles;

}  // namespace kelb::standard_channels_state
