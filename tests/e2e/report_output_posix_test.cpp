// A report that cannot be written after kelb.out could not be written either
// (report_output_posix.h).
#include "e2e/report_output_posix.h"

#include <gtest/gtest.h>

#include "support/emulation.h"

namespace kelb::test {
namespace {

TEST_P(UnwritableReport, EndsAtOnceWith217WhenKelbOutCannotBeWritten) {
  KELB_SKIP_UNDER_QEMU_USER("qemu gives the program no seccomp filter, which refuses the write here");
  TempDir dir;
  expectEndsAtOnceWhenKelbOutCannotBeWritten(dir, options(dir));
}

}  // namespace
}  // namespace kelb::test
