// The driver's check addresses of the Linux kelb (failing_steps.h): every
// step a run can make fail, a file-size limit failing the close.
#include <gtest/gtest.h>

#include "e2e/failing_steps_posix.h"

namespace kelb::test {
namespace {

const std::vector<FailingStep> STEPS = linuxArrangedSteps([](RunOptions& options) { options.fileSizeLimit = 0; });

TEST(ReportAddresses, EachFailingStepHasAnAddressOfItsOwnThatStaysFromRunToRun) {
  expectEachStepHasAnAddressOfItsOwnThatStaysFromRunToRun(STEPS);
}

TEST(ReportAddresses, EveryCheckInTheDriverHasACallOfItsOwn) { expectEveryCheckInTheDriverHasACallOfItsOwn(); }

TEST(ReportAddresses, TheManualListsEachAsARealRunOfThisBuildReportsIt) {
  expectTheManualListsEachAsARealRunReportsIt(STEPS);
}

TEST(ReportAddresses, TheManualsExampleReportIsWhatThisBuildWrites) {
  expectTheManualsExampleReportIsWhatThisBuildWrites();
}

}  // namespace
}  // namespace kelb::test
