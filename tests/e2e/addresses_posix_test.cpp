// The driver's check addresses of the Linux kelb (failing_steps.h): every
// step a run can make fail, a file-size limit failing the close.
#include <gtest/gtest.h>

#include "e2e/failing_steps_posix.h"

namespace kelb::test {
namespace {

[[maybe_unused]] const bool REGISTERED = registerReportAddressTests({
    .steps = linuxArrangedSteps([](RunOptions& options) { options.fileSizeLimit = 0; }),
    .everyCheckHasACallOfItsOwn = expectEveryCheckInTheDriverHasACallOfItsOwn,
});

}  // namespace
}  // namespace kelb::test
