// Where kelb.exe's failure report goes, under Wine from Linux
// (tests/e2e/report_output.h): kelb.out's write refused by a seccomp filter,
// and a Unix terminal, which Wine shows kelb.exe as a console.
#include <gtest/gtest.h>

#include "e2e/report_output_posix.h"

namespace kelb::test {
namespace {

TEST_P(UnwritableReport, EndsAtOnceWith217WhenKelbOutCannotBeWritten) {
  TempDir dir;
  expectEndsAtOnceWhenKelbOutCannotBeWritten(dir, options(dir));
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, UnwritableReport, ::testing::ValuesIn(UNWRITABLE_OUTPUTS), outputName);

[[maybe_unused]] const bool REGISTERED = registerReportOnAnyOutputTests();

}  // namespace
}  // namespace kelb::test
