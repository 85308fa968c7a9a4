// The driver's check addresses of the Linux kelb (failing_steps.h): every
// step a run can make fail, a file-size limit failing the close.
#include <gtest/gtest.h>

#include "e2e/failing_steps_posix.h"
#include "support/emulation.h"

namespace kelb::test {
namespace {

// The step whose write a seccomp filter refuses, which qemu-user installs
// none of.
const std::set<std::string> REFUSED_BY_A_FILTER = {"cost-line"};

AddressTests linuxAddressTests() {
  AddressTests tests{
      .steps = linuxArrangedSteps([](RunOptions& options) { options.fileSizeLimit = 0; }),
      .everyCheckHasACallOfItsOwn = expectEveryCheckInTheDriverHasACallOfItsOwn,
  };
  if (underQemuUser()) {
    std::erase_if(tests.steps, [](const FailingStep& step) { return REFUSED_BY_A_FILTER.count(step.name) != 0; });
    tests.notRunHere = REFUSED_BY_A_FILTER;
    tests.whyNotRun = "qemu-user: no seccomp filter refuses the write of";
  }
  return tests;
}

[[maybe_unused]] const bool REGISTERED = registerReportAddressTests(linuxAddressTests());

}  // namespace
}  // namespace kelb::test
