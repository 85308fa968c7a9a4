// The run-time error hook, owned by run_error.cpp: only it and the hooks of
// run_error_testing.cpp include this header (tools/static-checks.sh checks
// that).
#pragma once

#include "failure/run_error.h"

namespace kelb::run_error_state {

extern RunErrorHook hook;

}  // namespace kelb::run_error_state
