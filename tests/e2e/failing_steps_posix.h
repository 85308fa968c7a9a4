// The failing steps that only Linux can arrange, for the Linux kelb
// (addresses_posix_test.cpp) and for kelb.exe under Wine from Linux
// (tests/wine/host/addresses_test.cpp), and the check sites of the image's
// description against the driver's source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/failing_steps.h"
#include "support/failing_write.h"
#include "support/symbols.h"

namespace kelb::test {

// Its count line is "1" CR LF, three bytes; its cost line "50001" CR LF, the
// cost an unreached entry keeps, seven; the whole of kelb.out ten. A write of
// seven or ten bytes is the cost line on a device or the flush at the close.
inline const std::string LONG_COST_INPUT = "1 60000\r\n60000\r\n";
inline constexpr std::uint32_t COST_LINE_BYTES = 7;
inline constexpr std::uint32_t WHOLE_OUTPUT_BYTES = 10;

// A device takes each line at once.
inline auto withOutputAt(const char* device) {
  return [device](const std::filesystem::path& dir, RunOptions&) {
    writeFile(dir / "kelb.in", LONG_COST_INPUT);
    std::filesystem::create_symlink(device, dir / "kelb.out");
  };
}

// Every system's steps and LINUX_ARRANGED_STEPS: a device as kelb.out that
// runs full at a line, and the close's write of the whole kelb.out refused
// by `failTheClose`.
inline std::vector<FailingStep> linuxArrangedSteps(std::function<void(RunOptions&)> failTheClose) {
  std::vector<FailingStep> steps = everySystemsSteps();
  steps.push_back({"count-line", withOutputAt("/dev/full"), "EINOUTERROR : Disk Full", COUNT_LINE});
  // A null device that runs full at the second line: no real device does
  // that on demand, so the write is refused for it.
  steps.push_back({"cost-line",
                   [](const std::filesystem::path& dir, RunOptions& options) {
                     withOutputAt("/dev/null")(dir, options);
                     options.inChild = [] { failWritesOfSize(COST_LINE_BYTES); };
                   },
                   "EINOUTERROR : Disk Full", COST_LINE});
  steps.push_back({"close-output",
                   [failTheClose](const std::filesystem::path& dir, RunOptions& options) {
                     writeFile(dir / "kelb.in", LONG_COST_INPUT);
                     failTheClose(options);
                   },
                   "EINOUTERROR : Disk Full", CLOSE_OUTPUT});
  return steps;
}

// Also the checks no real condition makes fail (closing kelb.in, the cost
// line): the image's description, which the manual is written from, has one
// call for each check of the source, on that check's line, and no more.
inline void expectEveryCheckInTheDriverHasACallOfItsOwn() {
  const CheckSite sites[] = {OPEN_INPUT, FIRST_LINE, ITEM_LINE,    CLOSE_INPUT,      OPEN_OUTPUT,
                             COUNT_LINE, COST_LINE,  CLOSE_OUTPUT, ITEM_COUNT_RANGE, SEARCH_RANGE};
  for (const CheckSite site : sites) {
    const std::optional<DescribedSite> described = describedSite(site);
    ASSERT_TRUE(described) << site.call << " #" << site.ordinal;
    EXPECT_EQ(described->line, sourceLineOf(site)) << site.call << " #" << site.ordinal;
  }
  EXPECT_EQ(describedLines(KELB_BINARY, "site").size(), std::size(sites));
}

}  // namespace kelb::test
