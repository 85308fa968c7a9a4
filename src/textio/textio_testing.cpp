/*
 * Both hooks work straight on the library's own state, without changing any pending code.
 */
#include "textio/textio_testing.h"

#include "textio/io_result.h"
#include "textio/textio_internal.h"

namespace kelb {

std::uint32_t lastOsError() { return io_result_state::osError; }

void replaceStandardHandles(const StandardHandles& replacement) { standard_channels_state::handles = replacement; }

}  // namespace kelb
