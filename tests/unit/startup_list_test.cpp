/*
 * Checks the order of the startup steps, then runs them up to the failure conversion, runs them in
 * full and undoes them. The steps act on state of the whole process, such as the I/O result, the
 * report channel and the error hooks, so the second test reads that state after each stage.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "failure/failure_testing.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "failure/unhandled_failure.h"
#include "textio/io_result.h"
#include "textio/standard_channels.h"

namespace kelb {
namespace {

// Gives the list's size when no step has the name, so a caller must check before indexing with it.
std::size_t indexOf(std::string_view name) {
  const auto steps = startupList();
  return static_cast<std::size_t>(
      std::find_if(steps.begin(), steps.end(), [name](const StartupStep& step) { return step.name == name; }) -
      steps.begin());
}

TEST(StartupList, OpensTheStandardChannelsFirstAndInstallsTheConversionAfter) {
  const auto steps = startupList();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().name, "openStandardChannels");
  const std::size_t install = indexOf("installFailureConversion");
  ASSERT_LT(install, steps.size());
  EXPECT_GT(install, indexOf("openStandardChannels"));
  for (const StartupStep& step : steps) EXPECT_NE(step.run, nullptr) << step.name;
  // The conversion holds what its undo must release.
  EXPECT_NE(steps[install].undo, nullptr);
}

TEST(StartupList, RunsAPrefixAndUndoesWhatRan) {
  setConsoleMode(true);
  // A leftover code, so that the 0 expected below shows the prefix cleared it.
  setIoResult(7);
  // The index serves as a count: the steps before the conversion run, but not the conversion
  // itself.
  runStartup(indexOf("installFailureConversion"));
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(reportOutput().mode, ChannelMode::Output);
  EXPECT_EQ(reportOutput().handle, standardHandles().output);
  EXPECT_TRUE(reportOutput().flushEachLine);
  EXPECT_EQ(runErrorHook(), nullptr);

  runStartup();
  EXPECT_NE(runErrorHook(), nullptr);
  EXPECT_NE(topLevelHandler(), nullptr);

  undoStartup();
  EXPECT_EQ(runErrorHook(), nullptr);
  EXPECT_EQ(topLevelHandler(), nullptr);
  // Undo writes nothing and closes no channel.
  EXPECT_EQ(reportOutput().mode, ChannelMode::Output);
  setConsoleMode(false);
}

}  // namespace
}  // namespace kelb
