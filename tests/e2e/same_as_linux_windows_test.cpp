// kelb.exe against the Linux kelb on the same inputs, the hostile ones of the
// fuzz corpora among them: the same kelb.out bytes (or the same absence or
// untouched earlier file), the same exit code and the same report shape and
// line 2; line 1 and the frame lines carry each build's own addresses, inside
// its own code section.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

const std::string PRIOR_OUTPUT = "an earlier kelb.out\r\n";

struct Section {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  bool contains(std::uint64_t address) const { return address >= start && address < start + size; }
};

// The .text line of "objdump -h": "idx .text size vma lma offset align".
Section codeSection(const std::string& objdump, const std::string& binary) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec \"$0\" -h \"$1\"", objdump, binary};
  std::istringstream lines(runProgram(options).out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string index, name, size, vma;
    if (fields >> index >> name >> size >> vma && name == ".text")
      return {std::stoull(vma, nullptr, 16), std::stoull(size, nullptr, 16)};
  }
  ADD_FAILURE() << "no .text section in " << binary;
  return {};
}

const Section& windowsCode() {
  static const Section section = codeSection(KELB_BINUTILS_PREFIX "objdump", KELB_BINARY);
  return section;
}

const Section& linuxCode() {
  static const Section section = codeSection("objdump", KELB_LINUX_BINARY);
  return section;
}

// Every address of a report (line 1, line 3, the frame lines) in hex.
std::vector<std::uint64_t> reportAddresses(const std::vector<std::string>& lines) {
  std::vector<std::uint64_t> addresses;
  const std::string head = "An unhandled exception occurred at 0x";
  if (!lines.empty() && lines[0].rfind(head, 0) == 0)
    addresses.push_back(std::stoull(lines[0].substr(head.size(), 8), nullptr, 16));
  for (std::size_t i = 2; i < lines.size(); ++i)
    if (lines[i].rfind("  0x", 0) == 0) addresses.push_back(std::stoull(lines[i].substr(4), nullptr, 16));
  return addresses;
}

struct Outcome {
  RunResult run;
  std::optional<std::string> output;  // kelb.out afterwards
};

Outcome runIn(const std::string& program, const std::string& input, bool priorOutput) {
  TempDir dir;
  writeFile(dir / "kelb.in", input);
  if (priorOutput) writeFile(dir / "kelb.out", PRIOR_OUTPUT);
  RunOptions options;
  options.workDir = dir.path();
  options.program = program;
  Outcome outcome{runProgram(options), readFile(dir / "kelb.out")};
  return outcome;
}

std::vector<fs::path> corpusInputs() {
  std::vector<fs::path> inputs;
  for (const char* corpus : {"driver_outcomes", "parse_integer_token", "read_in_pieces"})
    for (const auto& entry : fs::directory_iterator(fs::path(KELB_SOURCE_DIR) / "fuzz/corpus" / corpus))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class SameAsLinux : public ::testing::TestWithParam<fs::path> {};

TEST_P(SameAsLinux, GivesTheSameOutcome) {
  const std::optional<std::string> input = readFile(GetParam());
  ASSERT_TRUE(input);
  for (const bool priorOutput : {false, true}) {
    SCOPED_TRACE(priorOutput ? "kelb.out exists" : "no kelb.out");
    const Outcome windows = runIn(KELB_BINARY, *input, priorOutput);
    const Outcome linux = runIn(KELB_LINUX_BINARY, *input, priorOutput);

    ASSERT_TRUE(windows.run.exited && linux.run.exited);
    EXPECT_EQ(windows.run.exitCode, linux.run.exitCode);
    EXPECT_EQ(windows.output, linux.output);
    EXPECT_EQ(windows.run.err, "");
    EXPECT_EQ(linux.run.err, "");
    const std::vector<std::string> windowsLines = reportLines(windows.run.out);
    const std::vector<std::string> linuxLines = reportLines(linux.run.out);
    ASSERT_EQ(windowsLines.size(), linuxLines.size()) << windows.run.out << "\n" << linux.run.out;
    if (windowsLines.size() > 1) {
      EXPECT_EQ(windowsLines[1], linuxLines[1]);
    }
    for (const std::uint64_t address : reportAddresses(windowsLines))
      EXPECT_TRUE(windowsCode().contains(address)) << std::hex << address << " lies outside kelb.exe's .text";
    for (const std::uint64_t address : reportAddresses(linuxLines))
      EXPECT_TRUE(linuxCode().contains(address)) << std::hex << address << " lies outside kelb's .text";
  }
}

INSTANTIATE_TEST_SUITE_P(FuzzCorpora, SameAsLinux, ::testing::ValuesIn(corpusInputs()), [](const auto& info) {
  std::string name = info.param.parent_path().filename().string() + "_" + info.param.filename().string();
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

}  // namespace
}  // namespace kelb::test
