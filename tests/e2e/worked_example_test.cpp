/*
 * Runs kelb on the example input from the source tree and requires success, nothing on either
 * output stream and a kelb.out identical to the expected file.
 */
#include <gtest/gtest.h>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

TEST(WorkedExample, ShippedExampleGivesItsExpectedOutput) {
  TempDir dir;
  const auto input = readFile(std::filesystem::path(KELB_SOURCE_DIR) / "examples/kelb.in");
  const auto expected = readFile(std::filesystem::path(KELB_SOURCE_DIR) / "examples/kelb.out.expected");
  // Both files must have been read before either is dereferenced.
  ASSERT_TRUE(input && expected);
  writeFile(dir / "kelb.in", *input);

  const RunResult run = runKelb(dir.path());

  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readFile(dir / "kelb.out"), *expected);
}

}  // namespace
}  // namespace kelb::test
