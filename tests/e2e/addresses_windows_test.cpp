// kelb.exe's check addresses (failing_steps.h): the steps that Windows can
// make fail; the host tests (tests/wine/host) run the rest under Wine.
#include <gtest/gtest.h>

#include "e2e/failing_steps.h"

namespace kelb::test {
namespace {

[[maybe_unused]] const bool REGISTERED = registerReportAddressTests({
    .steps = everySystemsSteps(),
    .runElsewhere = LINUX_ARRANGED_STEPS,
    .shippedManualText = KELB_MANUAL_TEXT,
});

}  // namespace
}  // namespace kelb::test
