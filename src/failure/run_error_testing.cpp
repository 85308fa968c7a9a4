/*
 * Gives tests a read-only look at the current run-time error hook.
 */
#include "failure/run_error_testing.h"

#include "failure/run_error_state.h"

namespace kelb {

RunErrorHook runErrorHook() { return run_error_state::hook; }

}  // namespace kelb
