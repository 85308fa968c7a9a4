// A report that cannot be written after kelb.out could not be written either
// (report_output_posix.h).
#include "e2e/report_output_posix.h"

#include <gtest/gtest.h>

namespace kelb::test {
namespace {

TEST_P(UnwritableReport, EndsAtOnceWith217WhenKelbOutCannotBeWritten) {
  TempDir dir;
  expectEndsAtOnceWhenKelbOutCannotBeWritten(dir, options(dir));
}

}  // namespace
}  // namespace kelb::test
