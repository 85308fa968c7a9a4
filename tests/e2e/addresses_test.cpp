// Every check of the driver that a run can make fail reports an address of
// its own, the same from run to run, and the manual of this build lists each
// one: checked here against real runs of the same binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#ifndef _WIN32
#include "support/failing_write.h"
#endif
#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

const std::string EXAMPLE_INPUT = "3 5\r\n2\r\n1\r\n3\r\n";
// Its count line is "1" CR LF, three bytes; its cost line "50001" CR LF, the
// cost an unreached entry keeps, seven; the whole of kelb.out ten. A write of
// seven or ten bytes is the cost line on a device or the flush at the close.
const std::string LONG_COST_INPUT = "1 60000\r\n60000\r\n";
[[maybe_unused]] constexpr std::uint32_t COST_LINE_BYTES = 7;
[[maybe_unused]] constexpr std::uint32_t WHOLE_OUTPUT_BYTES = 10;

// One run that fails at each driver step a run can make fail.
struct FailingStep {
  const char* name;  // also the name of its row in the manual
  std::function<void(const fs::path& dir, RunOptions& options)> prepare;
  std::string kindLine;
  CheckSite site;
};

auto withInput(std::string bytes) {
  return [bytes](const fs::path& dir, RunOptions&) { writeFile(dir / "kelb.in", bytes); };
}

#ifndef _WIN32
// A device takes each line at once.
auto withOutputAt(const char* device) {
  return [device](const fs::path& dir, RunOptions&) {
    writeFile(dir / "kelb.in", LONG_COST_INPUT);
    fs::create_symlink(device, dir / "kelb.out");
  };
}
#endif

// The steps that only Linux can make fail: a device as kelb.out that runs
// full at one line, and a write refused by a seccomp filter. Windows has
// neither; for kelb.exe the host tests (tests/wine/host) run them.
[[maybe_unused]] const char* const LINUX_ARRANGED_STEPS[] = {"count-line", "cost-line", "close-output"};

const FailingStep failingSteps[] = {
    {"open-input", [](const fs::path&, RunOptions&) {}, "EINOUTERROR : File not found", OPEN_INPUT},
    {"first-line", withInput("x"), "EINOUTERROR : Invalid input", FIRST_LINE},
    {"item-line", withInput("1 5\r\nx"), "EINOUTERROR : Invalid input", ITEM_LINE},
    {"item-count", withInput("5001 1\r\n"), "ERANGEERROR : Range check error", ITEM_COUNT_RANGE},
    {"no-entry", withInput("1 -1\r\n5\r\n"), "ERANGEERROR : Range check error", SEARCH_RANGE},
    {"open-output",
     [](const fs::path& dir, RunOptions&) {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       fs::create_directory(dir / "kelb.out");
     },
     "EINOUTERROR : Access denied", OPEN_OUTPUT},
#ifndef _WIN32
    {"count-line", withOutputAt("/dev/full"), "EINOUTERROR : Disk Full", COUNT_LINE},
    // A null device that runs full at the second line: no real device does
    // that on demand, so the write is refused for it.
    {"cost-line",
     [](const fs::path& dir, RunOptions& options) {
       withOutputAt("/dev/null")(dir, options);
       options.inChild = [] { failWritesOfSize(COST_LINE_BYTES); };
     },
     "EINOUTERROR : Disk Full", COST_LINE},
    {"close-output",
     [](const fs::path& dir, RunOptions& options) {
       writeFile(dir / "kelb.in", LONG_COST_INPUT);
#ifdef KELB_EXE_LAUNCHER
       // Under Wine a file-size limit kills the process by SIGXFSZ instead
       // of failing the write: the write is refused instead.
       options.inChild = [] { failWritesOfSize(WHOLE_OUTPUT_BYTES); };
#else
       options.fileSizeLimit = 0;
#endif
     },
     "EINOUTERROR : Disk Full", CLOSE_OUTPUT},
#endif
};

ReportAddresses failAt(const FailingStep& step) {
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  step.prepare(dir.path(), options);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  expectFailureReport(run.out, step.kindLine, step.site);
  return parseFailureReport(run.out, step.kindLine).value_or(ReportAddresses{});
}

TEST(ReportAddresses, EachFailingStepHasAnAddressOfItsOwnThatStaysFromRunToRun) {
  std::set<std::string> failureAddresses;
  std::set<std::string> callerAddresses;
  for (const FailingStep& step : failingSteps) {
    SCOPED_TRACE(step.name);
    const ReportAddresses first = failAt(step);
    const ReportAddresses second = failAt(step);
    EXPECT_EQ(second.failure, first.failure) << "the same check gives the same address";
    EXPECT_EQ(second.caller, first.caller);
    EXPECT_TRUE(failureAddresses.insert(first.failure).second) << "shared with another step: " << first.failure;
    callerAddresses.insert(first.caller);
  }
  EXPECT_EQ(callerAddresses.size(), 1u) << "every report walks from the driver to the same return address";
}

#ifndef _WIN32
TEST(ReportAddresses, EveryCheckInTheDriverHasACallOfItsOwn) {
  // Also the checks no real condition makes fail (closing kelb.in, the cost
  // line): the image's description, which the manual is written from, has
  // one call for each check of the source, on that check's line, and no more.
  const CheckSite sites[] = {OPEN_INPUT, FIRST_LINE, ITEM_LINE,    CLOSE_INPUT,      OPEN_OUTPUT,
                             COUNT_LINE, COST_LINE,  CLOSE_OUTPUT, ITEM_COUNT_RANGE, SEARCH_RANGE};
  for (const CheckSite site : sites) {
    const std::optional<DescribedSite> described = describedSite(site);
    ASSERT_TRUE(described) << site.call << " #" << site.ordinal;
    EXPECT_EQ(described->line, sourceLineOf(site)) << site.call << " #" << site.ordinal;
  }
  EXPECT_EQ(describedLines(KELB_BINARY, "site").size(), std::size(sites));
}
#endif

std::string manualPage() {
  const std::optional<std::string> page = readFile(KELB_MANUAL_PAGE);
  EXPECT_TRUE(page) << KELB_MANUAL_PAGE;
  return page.value_or("");
}

// The rows of the manual's address list: the check's name, from the comment
// that heads each row, and the address it shows.
std::map<std::string, std::string> manualAddresses(const std::string& page) {
  const std::string head = ".\\\" check ";
  const std::string address = "\n.TP\n.B 0x";
  std::map<std::string, std::string> listed;
  for (std::size_t at = page.find(head); at != std::string::npos; at = page.find(head, at + 1)) {
    const std::size_t nameEnd = page.find('\n', at);
    const std::string name = page.substr(at + head.size(), nameEnd - at - head.size());
    const bool hasAddress = page.compare(nameEnd, address.size(), address) == 0;
    EXPECT_TRUE(hasAddress) << "row " << name << " shows no address";
    if (!hasAddress) continue;
    EXPECT_TRUE(listed.emplace(name, page.substr(nameEnd + address.size(), 8)).second) << "listed twice: " << name;
  }
  return listed;
}

TEST(ReportAddresses, TheManualListsEachAsARealRunOfThisBuildReportsIt) {
  const std::map<std::string, std::string> listed = manualAddresses(manualPage());
  ASSERT_TRUE(listed.count("frame")) << "the manual lists no return address of the driver";
  std::set<std::string> checked{"frame"};
#ifdef _WIN32
  checked.insert(std::begin(LINUX_ARRANGED_STEPS), std::end(LINUX_ARRANGED_STEPS));
#endif
  for (const FailingStep& step : failingSteps) {
    SCOPED_TRACE(step.name);
    const ReportAddresses report = failAt(step);
    checked.insert(step.name);
    const auto row = listed.find(step.name);
    ASSERT_NE(row, listed.end()) << "the manual lists no address for " << step.name;
    EXPECT_EQ(report.failure, row->second) << "line 1 of the real report";
    EXPECT_EQ(report.caller, listed.at("frame")) << "line 4 of the real report";
  }
  std::set<std::string> rows;
  for (const auto& [name, address] : listed) rows.insert(name);
  EXPECT_EQ(rows, checked) << "every row of the manual has its run, and every run its row";
}

// The manual's example is the worked example without its last line: the
// page shows the report this build writes for it, line for line.
TEST(ReportAddresses, TheManualsExampleReportIsWhatThisBuildWrites) {
  TempDir dir;
  writeFile(dir / "kelb.in", "3 5\r\n2\r\n1\r\n");
  const RunResult run = runKelb(dir.path());
  EXPECT_EQ(run.exitCode, 217);
  ASSERT_TRUE(parseFailureReport(run.out, "EINOUTERROR : Invalid input"));
  std::string written = run.out;
  for (std::size_t at; (at = written.find("\r\n")) != std::string::npos;) written.replace(at, 2, "\n");
  EXPECT_NE(manualPage().find(written), std::string::npos) << "the manual does not show\n" << written;
}

#ifdef KELB_MANUAL_TEXT
// The text that the zip ships is rendered from that page.
TEST(ReportAddresses, TheShippedManualTextShowsEveryListedAddress) {
  const std::optional<std::string> text = readFile(KELB_MANUAL_TEXT);
  ASSERT_TRUE(text) << KELB_MANUAL_TEXT;
  for (const auto& [name, address] : manualAddresses(manualPage()))
    EXPECT_NE(text->find("0x" + address + "\r\n"), std::string::npos) << name << " 0x" << address;
}
#endif

}  // namespace
}  // namespace kelb::test
