/*
 * Reads the shared OS error directly, leaving it for mapOsError.
 */
#include "textio/io_result_testing.h"

#include "textio/io_result_state.h"

namespace kelb {

std::uint32_t lastOsError() { return io_result_state::osError; }

}  // namespace kelb
