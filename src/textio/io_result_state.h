// The OS error not yet mapped, owned by io_result.cpp: only it and the hooks
// of io_result_testing.cpp include this header (tools/static-checks.sh checks
// that).
#pragma once

#include <cstdint>

namespace kelb::io_result_state {

extern std::uint32_t osError;

}  // namespace kelb::io_result_state
