// The manual's recipes for many jobs on Windows, as kelb.txt shows them, run
// over a folder of jobs: every folder is a job, one without a kelb.in and one
// whose name holds a space among them, and each job's exit code and folder
// are listed.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/file_failures.h"
#include "support/failure_report.h"
#include "support/kit.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t NOT_FOUND = std::string::npos;

// The display of kelb.txt that starts with the line `first`, down to the
// line `last` or the display's end (a blank line), each line less the
// display's indent, with CR LF line ends.
std::string manualDisplay(const std::string& first, const std::string& last = "") {
  const std::string text = readFile(KELB_MANUAL_TEXT).value_or("");
  const std::size_t found = text.find(first + "\r\n");
  if (found == NOT_FOUND) return "";
  std::size_t at = text.rfind('\n', found);
  at = at == NOT_FOUND ? 0 : at + 1;
  const std::size_t indent = found - at;
  std::string display;
  for (std::size_t end; (end = text.find("\r\n", at)) != NOT_FOUND && end != at; at = end + 2) {
    const std::string line = text.substr(at, end - at);
    const std::string shown = line.substr(std::min(indent, line.size()));
    display += shown + "\r\n";
    if (shown == last) break;
  }
  return display;
}

// A full path of a program on the search path, or nothing.
std::optional<std::string> programOnPath(const wchar_t* name) {
  wchar_t found[MAX_PATH];
  if (::SearchPathW(nullptr, name, nullptr, MAX_PATH, found, nullptr) == 0) return std::nullopt;
  return fs::path(found).string();
}

// The lines of a listing, sorted: folders come in the file system's order.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != NOT_FOUND; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The jobs of the manual's example, and one whose folder name holds a space.
struct Jobs {
  TempDir dir;
  Jobs() {
    for (const char* folder : {"monday", "tuesday", "wednesday", "friday night"}) fs::create_directory(dir / folder);
    writeFile(dir / "monday" / "kelb.in", EXAMPLE_INPUT);
    writeFile(dir / "tuesday" / "kelb.in", "3 5\r\n2\r\n1\r\n");
    writeFile(dir / "friday night" / "kelb.in", EXAMPLE_INPUT);
  }
  // The listed lines, sorted: "exit code folder".
  static std::vector<std::string> expectedStatus() {
    return {"0 friday night", "0 monday", "217 tuesday", "217 wednesday"};
  }
  void expectJobOutcomes() const {
    for (const char* done : {"monday", "friday night"}) {
      SCOPED_TRACE(done);
      EXPECT_EQ(readFile(dir / done / "report.txt"), "");
      EXPECT_EQ(readFile(dir / done / "kelb.out"), "2\r\n3\r\n");
    }
    expectFailureReport(readFile(dir / "tuesday" / "report.txt").value_or(""), "EINOUTERROR : Invalid input",
                        ITEM_LINE);
    expectFailureReport(readFile(dir / "wednesday" / "report.txt").value_or(""), "EINOUTERROR : File not found",
                        OPEN_INPUT);
  }
};

// The recipes call kelb by name: the kit's kelb.exe comes first on the path.
RunOptions recipeRun(const TempDir& dir, const std::string& program) {
  RunOptions options;
  options.workDir = dir.path();
  options.program = program;
  const char* path = std::getenv("PATH");
  options.environment = {"PATH=" + fs::path(KELB_BINARY).parent_path().string() + ";" + (path ? path : "")};
  return options;
}

// The manual's runjobs.cmd, run by cmd.exe in the folder of jobs.
RunResult runBatchFile(const TempDir& dir, bool kelbOnPath) {
  const std::string batch = manualDisplay("C:\\jobs>type runjobs.cmd");
  EXPECT_NE(batch.find("for /d"), NOT_FOUND) << "kelb.txt shows no runjobs.cmd";
  writeFile(dir / "runjobs.cmd", batch.substr(batch.find("\r\n") + 2));
  const std::string cmd = programOnPath(L"cmd.exe").value_or("");
  EXPECT_NE(cmd, "") << "no cmd.exe on the search path";
  RunOptions options = recipeRun(dir, cmd);
  options.args = {"/c", "runjobs.cmd"};
  if (!kelbOnPath) options.environment = {"PATH=" + fs::path(cmd).parent_path().string()};
  const RunResult run = runProgram(options);
  EXPECT_TRUE(run.exited) << batch;
  return run;
}

TEST(ManyJobs, TheManualsBatchFileRunsEveryFolderAsAJob) {
  Jobs jobs;
  const RunResult run = runBatchFile(jobs.dir, true);
  EXPECT_EQ(sortedLines(run.out), Jobs::expectedStatus()) << run.err;
  EXPECT_EQ(run.exitCode, 1) << "two jobs failed";
  jobs.expectJobOutcomes();
}

TEST(ManyJobs, TheManualsBatchFileEndsWith0WhenNoJobFailed) {
  TempDir dir;
  for (const char* folder : {"monday", "friday night"}) {
    fs::create_directory(dir / folder);
    writeFile(dir / folder / "kelb.in", EXAMPLE_INPUT);
  }
  const RunResult run = runBatchFile(dir, true);
  EXPECT_EQ(sortedLines(run.out), (std::vector<std::string>{"0 friday night", "0 monday"})) << run.err;
  EXPECT_EQ(run.exitCode, 0);
}

// cmd's code for a command it cannot find, and its words in the report.
TEST(ManyJobs, TheManualsBatchFileListsAJobWithoutKelbOnThePathWith9009) {
  TempDir dir;
  fs::create_directory(dir / "monday");
  writeFile(dir / "monday" / "kelb.in", EXAMPLE_INPUT);
  const RunResult run = runBatchFile(dir, false);
  EXPECT_EQ(sortedLines(run.out), std::vector<std::string>{"9009 monday"}) << run.err;
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(readFile(dir / "monday" / "report.txt").value_or("").find("kelb"), NOT_FOUND);
  EXPECT_FALSE(fs::exists(dir / "monday" / "kelb.out"));
}

// PowerShell 7 is pwsh.exe, which Windows does not ship and Wine has not.
TEST(ManyJobs, TheManualsPowerShellLinesRunEveryFolderAsAJob) {
  const std::string script = manualDisplay("Get-ChildItem C:\\jobs -Directory | ForEach-Object -Parallel {",
                                           "} -ThrottleLimit 4 > status.txt");
  ASSERT_NE(script.find("status.txt"), NOT_FOUND) << "kelb.txt shows no PowerShell 7 lines for many jobs";
  const std::optional<std::string> pwsh = programOnPath(L"pwsh.exe");
  if (!pwsh) GTEST_SKIP() << "no PowerShell 7 (pwsh.exe) on this system";
  Jobs jobs;
  std::string here = script;
  // Quoted: the test's folder may have a space in its path, where C:\jobs has none.
  here.replace(here.find("C:\\jobs"), 7, "'" + fs::path(jobs.dir.path()).make_preferred().string() + "'");
  writeFile(jobs.dir / "jobs.ps1", here);
  RunOptions options = recipeRun(jobs.dir, *pwsh);
  options.args = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File", "jobs.ps1"};

  const RunResult run = runProgram(options);

  ASSERT_EQ(run.exitCode, 0) << here << "\n" << run.out << run.err;
  // Each line names its job by its full path, which may be spelt otherwise
  // than the test's (a short name): the folder is compared, and its name.
  std::vector<std::string> listed;
  for (const std::string& line : sortedLines(readFile(jobs.dir / "status.txt").value_or(""))) {
    const std::size_t space = line.find(' ');
    const fs::path folder = line.substr(space + 1);
    std::error_code unknown;
    EXPECT_TRUE(fs::equivalent(folder.parent_path(), jobs.dir.path(), unknown)) << line;
    listed.push_back(line.substr(0, space + 1) + folder.filename().string());
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, Jobs::expectedStatus()) << here;
  jobs.expectJobOutcomes();
}

}  // namespace
}  // namespace kelb::test
