// kelb.exe's check addresses under Wine from Linux (tests/e2e/failing_steps.h):
// the steps only a Linux arrangement makes fail, and the check sites of
// kelb.exe's description against the driver's source.
#include <gtest/gtest.h>

#include "e2e/failing_steps_posix.h"

namespace kelb::test {
namespace {

// Under Wine a file-size limit kills the process by SIGXFSZ instead of
// failing the write: the write is refused instead.
[[maybe_unused]] const bool REGISTERED = registerReportAddressTests({
    .steps =
        linuxArrangedSteps([](RunOptions& options) { options.inChild = [] { failWritesOfSize(WHOLE_OUTPUT_BYTES); }; }),
    .everyCheckHasACallOfItsOwn = expectEveryCheckInTheDriverHasACallOfItsOwn,
    .shippedManualText = KELB_MANUAL_TEXT,
});

}  // namespace
}  // namespace kelb::test
