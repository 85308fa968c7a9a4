// The manual of this build lists the addresses that line 1 of a report can
// name, and the driver's return address on line 4. Each one is checked here
// against a real run of the same binary that fails at that check, and the
// manual's example report against the run it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/failing_write.h"
#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

// The count line is "1" CR LF, three bytes; the cost line "50001" CR LF, the
// cost an unreached entry keeps, seven; the whole of kelb.out ten. A write of
// seven or ten bytes is the cost line or the flush at the close.
const std::string LONG_COST_INPUT = "1 60000\r\n60000\r\n";
constexpr std::uint32_t COST_LINE_BYTES = 7;
[[maybe_unused]] constexpr std::uint32_t WHOLE_OUTPUT_BYTES = 10;

struct FailingRun {
  const char* check;  // the name the manual gives its row
  std::function<void(const fs::path& dir, RunOptions& options)> prepare;
  const char* kindLine;
};

auto withInput(std::string bytes) {
  return [bytes](const fs::path& dir, RunOptions&) { writeFile(dir / "kelb.in", bytes); };
}

auto withOutputAt(const char* device) {
  return [device](const fs::path& dir, RunOptions&) {
    writeFile(dir / "kelb.in", LONG_COST_INPUT);
    fs::create_symlink(device, dir / "kelb.out");
  };
}

const FailingRun failingRuns[] = {
    {"open-input", [](const fs::path&, RunOptions&) {}, "EINOUTERROR : File not found"},
    {"first-line", withInput("x"), "EINOUTERROR : Invalid input"},
    {"item-line", withInput("1 5\r\nx"), "EINOUTERROR : Invalid input"},
    {"item-count", withInput("5001 1\r\n"), "ERANGEERROR : Range check error"},
    {"no-entry", withInput("1 -1\r\n5\r\n"), "ERANGEERROR : Range check error"},
    {"open-output",
     [](const fs::path& dir, RunOptions&) {
       writeFile(dir / "kelb.in", LONG_COST_INPUT);
       fs::create_directory(dir / "kelb.out");
     },
     "EINOUTERROR : Access denied"},
    // A device takes each line at once: a full one refuses the first, a
    // null device that runs full at the cost line takes the first only.
    {"count-line", withOutputAt("/dev/full"), "EINOUTERROR : Disk Full"},
    {"cost-line",
     [](const fs::path& dir, RunOptions& options) {
       withOutputAt("/dev/null")(dir, options);
       options.inChild = [] { failWritesOfSize(COST_LINE_BYTES); };
     },
     "EINOUTERROR : Disk Full"},
    {"close-output",
     [](const fs::path& dir, RunOptions& options) {
       writeFile(dir / "kelb.in", LONG_COST_INPUT);
#ifdef KELB_EXE_LAUNCHER
       // A file-size limit kills Wine instead of failing the write.
       options.inChild = [] { failWritesOfSize(WHOLE_OUTPUT_BYTES); };
#else
       options.fileSizeLimit = 0;
#endif
     },
     "EINOUTERROR : Disk Full"},
};

ReportAddresses failAt(const FailingRun& run) {
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  run.prepare(dir.path(), options);
  const RunResult result = runProgram(options);
  EXPECT_EQ(result.exitCode, 217) << result.out << result.err;
  return parseFailureReport(result.out, run.kindLine).value_or(ReportAddresses{});
}

std::string manualPage() {
  const std::optional<std::string> page = readFile(KELB_MANUAL_PAGE);
  EXPECT_TRUE(page) << KELB_MANUAL_PAGE;
  return page.value_or("");
}

// The rows of the address list: the check's name, from the comment that
// heads each row, and the address it shows.
std::map<std::string, std::string> listedAddresses(const std::string& page) {
  static const std::regex row("\\.\\\\\" check ([a-z-]+)\n\\.TP\n\\.B 0x([0-9A-F]{8})\n");
  std::map<std::string, std::string> listed;
  for (auto match = std::sregex_iterator(page.begin(), page.end(), row); match != std::sregex_iterator(); ++match)
    EXPECT_TRUE(listed.emplace((*match)[1], (*match)[2]).second) << "listed twice: " << (*match)[1];
  return listed;
}

TEST(ManualAddresses, EachListedCheckIsWhereARealRunFailsThere) {
  const std::map<std::string, std::string> listed = listedAddresses(manualPage());
  std::set<std::string> checked;
  for (const FailingRun& run : failingRuns) {
    SCOPED_TRACE(run.check);
    const ReportAddresses report = failAt(run);
    checked.insert(run.check);
    const auto row = listed.find(run.check);
    ASSERT_NE(row, listed.end()) << "the manual lists no address for " << run.check;
    EXPECT_EQ(report.failure, row->second) << "line 1 of the real report";
    ASSERT_TRUE(listed.count("frame"));
    EXPECT_EQ(report.caller, listed.at("frame")) << "line 4 of the real report";
  }
  checked.insert("frame");
  std::set<std::string> listedChecks;
  for (const auto& [check, address] : listed) listedChecks.insert(check);
  EXPECT_EQ(listedChecks, checked) << "every row of the manual has its run, and every run its row";
}

// The example shows the worked example without its last line, run for real.
TEST(ManualAddresses, TheExampleReportIsWhatThisBuildWrites) {
  const std::string page = manualPage();
  static const std::regex example(
      "An unhandled exception occurred at 0x[0-9A-F]{8} :\nEINOUTERROR : Invalid input\n  0x[0-9A-F]{8}\n  "
      "0x[0-9A-F]{8}\n\n");
  std::smatch shown;
  ASSERT_TRUE(std::regex_search(page, shown, example)) << "the manual shows no example report";
  TempDir dir;
  writeFile(dir / "kelb.in", "3 5\r\n2\r\n1\r\n");
  const RunResult run = runKelb(dir.path());
  EXPECT_EQ(run.exitCode, 217);
  std::string written = run.out;
  for (std::size_t at; (at = written.find("\r\n")) != std::string::npos;) written.replace(at, 2, "\n");
  EXPECT_EQ(shown.str(), written);
}

#ifdef KELB_MANUAL_TEXT
// The text that the zip ships is rendered from that page.
TEST(ManualAddresses, TheShippedTextShowsEveryListedAddress) {
  const std::optional<std::string> text = readFile(KELB_MANUAL_TEXT);
  ASSERT_TRUE(text) << KELB_MANUAL_TEXT;
  for (const auto& [check, address] : listedAddresses(manualPage()))
    EXPECT_NE(text->find("0x" + address + "\r\n"), std::string::npos) << check << " 0x" << address;
}
#endif

}  // namespace
}  // namespace kelb::test
