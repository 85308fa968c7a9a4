// The report-output case that only Linux can arrange, for the Linux kelb
// (report_output_posix_test.cpp) and for kelb.exe under Wine from Linux
// (tests/wine/host/report_output_test.cpp): kelb.out's one write is refused.
#pragma once

#include "e2e/report_output.h"
#include "support/failing_write.h"

namespace kelb::test {

// The close's write of kelb.out is refused rather than run past a file-size
// limit, which kills Wine by SIGXFSZ; the file-size limit itself is tried on
// the Linux build elsewhere.
inline void expectEndsAtOnceWhenKelbOutCannotBeWritten(const TempDir& dir, RunOptions options) {
  writeFile(dir / "kelb.in", SHORT_INPUT);
  options.inChild = [] { failWritesOfSize(SHORT_OUTPUT_BYTES); };
  const RunResult run = runProgram(options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  // Created afresh, then nothing could be written to it.
  EXPECT_EQ(readFile(dir / "kelb.out"), "");
}

}  // namespace kelb::test
