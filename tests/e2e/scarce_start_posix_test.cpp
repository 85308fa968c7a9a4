// kelb started short of what a process usually has: no /proc to read, or no
// descriptor to spare. It still knows its stack, so the report keeps its
// frame line, and a shortage of descriptors is reported as one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "support/emulation.h"
#include "support/failure_report.h"
#include "support/hidden_proc.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

// The sanitizer run-time of that build reads /proc and opens descriptors of
// its own before kelb starts.
#ifdef KELB_SANITIZE
constexpr bool plainBuild = false;
#else
constexpr bool plainBuild = true;
#endif

// kelb.in opens on the standard descriptor closed, and the limit leaves it
// nowhere to move: it must not stay there, where what is meant for that
// standard channel would go into the file (kelb.out, once kelb.in is closed).
void closeStandardInputAndLeaveNoDescriptorAbove() {
  ::close(STDIN_FILENO);
  leaveNoDescriptorFree();
}
void closeStandardErrorAndLeaveNoDescriptorAbove() {
  ::close(STDERR_FILENO);
  leaveNoDescriptorFree();
}

struct ScarceStartCase {
  const char* name;
  void (*inChild)();
  bool mounts;
  const char* input;  // kelb.in, or nothing
  const char* kindLine;
};

void PrintTo(const ScarceStartCase& scarce, std::ostream* out) { *out << scarce.name; }

class ScarceStart : public ::testing::TestWithParam<ScarceStartCase> {};

TEST_P(ScarceStart, ReportsTheFailureWithTheDriversFrameLine) {
  const ScarceStartCase& scarce = GetParam();
  if (!plainBuild) GTEST_SKIP() << "the sanitizer needs /proc and descriptors at start";
  if (scarce.mounts && !canMountOverProc())
    GTEST_SKIP() << "mounting over /proc needs root (allowed to mount), which this is not";
  if (!scarce.mounts) KELB_SKIP_UNDER_QEMU_USER("qemu itself needs descriptors to start the program");
  TempDir dir;
  if (scarce.input != nullptr) writeFile(dir / "kelb.in", scarce.input);
  RunOptions options;
  options.workDir = dir.path();
  options.inChild = scarce.inChild;
  const RunResult run = runProgram(options);

  ASSERT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  expectFailureReport(run.out, scarce.kindLine, OPEN_INPUT);
  EXPECT_FALSE(std::filesystem::exists(dir / "kelb.out"));
}

// With no descriptor free, kelb.in cannot be opened either.
INSTANTIATE_TEST_SUITE_P(Conditions, ScarceStart,
                         ::testing::Values(ScarceStartCase{"EmptyFileSystemOverProc", mountOverProc, true, nullptr,
                                                           "EINOUTERROR : File not found"},
                                           ScarceStartCase{"NoDescriptorFree", leaveNoDescriptorFree, false,
                                                           "1 5\r\n3\r\n", "EINOUTERROR : Too many open files"},
                                           ScarceStartCase{"StandardInputClosedAndNoDescriptorAbove",
                                                           closeStandardInputAndLeaveNoDescriptorAbove, false,
                                                           "1 5\r\n3\r\n", "EINOUTERROR : Too many open files"},
                                           ScarceStartCase{"StandardErrorClosedAndNoDescriptorAbove",
                                                           closeStandardErrorAndLeaveNoDescriptorAbove, false,
                                                           "1 5\r\n3\r\n", "EINOUTERROR : Too many open files"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelb::test
