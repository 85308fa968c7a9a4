// The driver's check addresses of the Linux kelb (failing_steps.h): every
// step a run can make fail, a file-size limit failing the close.
#include <gtest/gtest.h>

#include <string>

#include "e2e/failing_steps_posix.h"
#include "support/emulation.h"

namespace kelb::test {
namespace {

// qemu-user gives the program no seccomp filter, so there the cost line's
// write cannot be refused: its row goes unchecked, and the tests say so.
AddressTests linuxAddressTests() {
  AddressTests tests{
      .steps = linuxArrangedSteps([](RunOptions& options) { options.fileSizeLimit = 0; }),
      .everyCheckHasACallOfItsOwn = expectEveryCheckInTheDriverHasACallOfItsOwn,
  };
  if (underQemuUser()) {
    std::erase_if(tests.steps, [](const FailingStep& step) { return std::string(step.name) == "cost-line"; });
    tests.notArrangedHere = {"cost-line"};
    tests.whyNotArranged = "qemu-user: no seccomp filter refuses the write of the cost line";
  }
  return tests;
}

[[maybe_unused]] const bool REGISTERED = registerReportAddressTests(linuxAddressTests());

}  // namespace
}  // namespace kelb::test
