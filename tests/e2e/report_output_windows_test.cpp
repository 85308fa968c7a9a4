// What Windows cannot arrange of the report-output cases (report_output.h):
// the kit lists the case and says where it runs.
#include <gtest/gtest.h>

#include "e2e/report_output.h"

namespace kelb::test {
namespace {

TEST_P(UnwritableReport, EndsAtOnceWith217WhenKelbOutCannotBeWritten) {
  GTEST_SKIP() << "needs a write of kelb.out to fail on purpose, which no program can arrange on Windows";
}

}  // namespace
}  // namespace kelb::test
