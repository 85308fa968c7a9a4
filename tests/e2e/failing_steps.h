// Every check of the driver that a run can make fail reports an address of
// its own, the same from run to run, and the manual of this build lists each
// one: the steps and checks that the builds' address tests share
// (addresses_posix_test.cpp, addresses_windows_test.cpp and kelb.exe's under
// Wine from Linux, tests/wine/host/addresses_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/file_failures.h"
#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/registered_test.h"
#include "support/temp_dir.h"

namespace kelb::test {

// One run that fails at one driver step.
struct FailingStep {
  const char* name;  // also the name of its row in the manual
  std::function<void(const std::filesystem::path& dir, RunOptions& options)> prepare;
  std::string kindLine;
  CheckSite site;
};

inline auto withInput(std::string bytes) {
  return [bytes](const std::filesystem::path& dir, RunOptions&) { writeFile(dir / "kelb.in", bytes); };
}

// The steps every system can make fail.
inline std::vector<FailingStep> everySystemsSteps() {
  return {
      {"open-input", [](const std::filesystem::path&, RunOptions&) {}, "EINOUTERROR : File not found", OPEN_INPUT},
      {"first-line", withInput("x"), "EINOUTERROR : Invalid input", FIRST_LINE},
      {"item-line", withInput("1 5\r\nx"), "EINOUTERROR : Invalid input", ITEM_LINE},
      {"item-count", withInput("5001 1\r\n"), "ERANGEERROR : Range check error", ITEM_COUNT_RANGE},
      {"no-entry", withInput("1 -1\r\n5\r\n"), "ERANGEERROR : Range check error", SEARCH_RANGE},
      {"open-output",
       [](const std::filesystem::path& dir, RunOptions&) {
         writeFile(dir / "kelb.in", EXAMPLE_INPUT);
         std::filesystem::create_directory(dir / "kelb.out");
       },
       "EINOUTERROR : Access denied", OPEN_OUTPUT},
  };
}

// The steps that only Linux can make fail: a device as kelb.out that runs
// full at one line, and a write refused by a seccomp filter
// (failing_steps_posix.h). Windows has neither.
inline const std::set<std::string> LINUX_ARRANGED_STEPS = {"count-line", "cost-line", "close-output"};

inline ReportAddresses failAt(const FailingStep& step) {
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

inline void expectEachStepHasAnAddressOfItsOwnThatStaysFromRunToRun(const std::vector<FailingStep>& steps) {
  std::set<std::string> failureAddresses;
  std::set<std::string> callerAddresses;
  for (const FailingStep& step : steps) {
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

inline std::string manualPage() {
  const std::optional<std::string> page = readFile(KELB_MANUAL_PAGE);
  EXPECT_TRUE(page) << KELB_MANUAL_PAGE;
  return page.value_or("");
}

// The rows of the manual's address list: the check's name, from the comment
// that heads each row, and the address it shows.
inline std::map<std::string, std::string> manualAddresses(const std::string& page) {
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

// Every row of the manual has its run among the steps, which report the
// row's address, and every step its row; the rows of `runElsewhere` are
// checked by another program's runs.
inline void expectTheManualListsEachAsARealRunReportsIt(const std::vector<FailingStep>& steps,
                                                        const std::set<std::string>& runElsewhere = {}) {
  const std::map<std::string, std::string> listed = manualAddresses(manualPage());
  ASSERT_TRUE(listed.count("frame")) << "the manual lists no return address of the driver";
  std::set<std::string> checked{"frame"};
  checked.insert(runElsewhere.begin(), runElsewhere.end());
  for (const FailingStep& step : steps) {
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
inline void expectTheManualsExampleReportIsWhatThisBuildWrites() {
  TempDir dir;
  writeFile(dir / "kelb.in", "3 5\r\n2\r\n1\r\n");
  const RunResult run = runKelb(dir.path());
  EXPECT_EQ(run.exitCode, 217);
  ASSERT_TRUE(parseFailureReport(run.out, "EINOUTERROR : Invalid input"));
  std::string written = run.out;
  for (std::size_t at; (at = written.find("\r\n")) != std::string::npos;) written.replace(at, 2, "\n");
  EXPECT_NE(manualPage().find(written), std::string::npos) << "the manual does not show\n" << written;
}

// The text that the zip ships is rendered from that page.
inline void expectTheShippedManualTextShowsEveryListedAddress(const std::string& textFile) {
  const std::optional<std::string> text = readFile(textFile);
  ASSERT_TRUE(text) << textFile;
  for (const auto& [name, address] : manualAddresses(manualPage()))
    EXPECT_NE(text->find("0x" + address + "\r\n"), std::string::npos) << name << " 0x" << address;
}

// What one program's address tests cover: its steps, the rows of the manual
// that another program's steps check, and whether it reads the calls of the
// checks in the disassembly and the manual's shipped text (its file, or
// none).
struct AddressTests {
  std::vector<FailingStep> steps = {};
  std::set<std::string> runElsewhere = {};
  std::function<void()> everyCheckHasACallOfItsOwn = {};
  std::string shippedManualText = {};
  // Rows whose step cannot be arranged where the program runs, and why: the
  // tests that need them check the others and end as not run.
  std::set<std::string> notArrangedHere = {};
  std::string whyNotArranged = {};
};

// Registers the suite ReportAddresses for the program; call it once, at
// start-up.
inline bool registerReportAddressTests(const AddressTests& tests) {
  const auto add = [](const char* name, std::function<void()> body) { registerTest("ReportAddresses", name, body); };
  const auto unlessNotArranged = [tests] {
    if (!tests.notArrangedHere.empty()) GTEST_SKIP() << tests.whyNotArranged;
  };
  add("EachFailingStepHasAnAddressOfItsOwnThatStaysFromRunToRun", [tests, unlessNotArranged] {
    expectEachStepHasAnAddressOfItsOwnThatStaysFromRunToRun(tests.steps);
    unlessNotArranged();
  });
  if (tests.everyCheckHasACallOfItsOwn) add("EveryCheckInTheDriverHasACallOfItsOwn", tests.everyCheckHasACallOfItsOwn);
  add("TheManualListsEachAsARealRunOfThisBuildReportsIt", [tests, unlessNotArranged] {
    std::set<std::string> unchecked = tests.runElsewhere;
    unchecked.insert(tests.notArrangedHere.begin(), tests.notArrangedHere.end());
    expectTheManualListsEachAsARealRunReportsIt(tests.steps, unchecked);
    unlessNotArranged();
  });
  add("TheManualsExampleReportIsWhatThisBuildWrites", expectTheManualsExampleReportIsWhatThisBuildWrites);
  if (!tests.shippedManualText.empty())
    add("TheShippedManualTextShowsEveryListedAddress",
        [tests] { expectTheShippedManualTextShowsEveryListedAddress(tests.shippedManualText); });
  return true;
}

}  // namespace kelb::test
