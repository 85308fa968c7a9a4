// kelb.exe against the Linux kelb on the same inputs, the hostile ones of the
// fuzz corpora among them: the same kelb.out bytes (or the same untouched
// earlier file), the same exit code and the same report shape and
// line 2; line 1 and the frame lines carry kelb.exe's own addresses, inside
// its code section. The Linux kelb's answers were written by the build
// (tests/kit/linux_answers.cmake), in the kit's data\answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

// Also in tests/kit/linux_answers.cmake.
const std::string PRIOR_OUTPUT = "an earlier kelb.out\r\n";

// kelb.exe's code section, from its description.
const Symbol& windowsCode() {
  static const Symbol section = [] {
    const std::optional<Symbol> text = sectionOf(KELB_BINARY, ".text");
    EXPECT_TRUE(text) << "kelb.exe's description names no .text section";
    return text.value_or(Symbol{});
  }();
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
  int exitCode = -1;
  std::string out;
  std::optional<std::string> output;  // kelb.out afterwards
  std::string err;
};

// In the worker's one folder: a folder of its own per run costs Wine more
// than the run does.
Outcome runKelbExe(const TempDir& dir, const std::string& input) {
  writeFile(dir / "kelb.in", input);
  writeFile(dir / "kelb.out", PRIOR_OUTPUT);
  const RunResult run = runKelb(dir.path());
  return {run.exited ? run.exitCode : -1, run.out, readFile(dir / "kelb.out"), run.err};
}

std::optional<Outcome> linuxAnswer(const fs::path& input) {
  const fs::path corpus = input.parent_path().filename();
  const fs::path answer = fs::path(kitPath("data/answers")) / corpus / input.filename();
  const std::optional<std::string> status = readFile(answer / "exit");
  const std::optional<std::string> out = readFile(answer / "stdout");
  if (!status || !out) return std::nullopt;
  return Outcome{std::stoi(*status), *out, readFile(answer / "kelb.out"), ""};
}

std::vector<fs::path> corpusInputs(const std::string& corpus) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(fs::path(KELB_SOURCE_DIR) / "fuzz/corpus" / corpus))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// The inputs in tests of up to 40 cases each, so that a few programs start
// rather than one for each input (a start costs more under Wine than a
// case) and the tests still run side by side.
struct Chunk {
  std::string name;
  std::vector<fs::path> inputs;
};

void PrintTo(const Chunk& chunk, std::ostream* out) { *out << chunk.name; }

std::vector<Chunk> chunks() {
  constexpr std::size_t CASES = 40;
  std::vector<Chunk> all;
  for (const char* corpus : {"driver_outcomes", "parse_integer_token", "read_in_pieces"}) {
    const std::vector<fs::path> inputs = corpusInputs(corpus);
    for (std::size_t first = 0; first < inputs.size(); first += CASES)
      all.push_back({std::string(corpus) + "_" + std::to_string(first / CASES + 1),
                     std::vector<fs::path>(inputs.begin() + static_cast<std::ptrdiff_t>(first),
                                           inputs.begin() +
                                               static_cast<std::ptrdiff_t>(std::min(first + CASES, inputs.size())))});
  }
  return all;
}

class SameAsLinux : public ::testing::TestWithParam<Chunk> {};

// Each input once, with an earlier kelb.out: a run that succeeds must
// replace it as the Linux kelb's did, one that fails leave it as it was
// (that a failing run creates no kelb.out the driver cases show, in both
// builds).
TEST_P(SameAsLinux, GivesTheSameOutcome) {
  const std::vector<fs::path>& inputs = GetParam().inputs;
  // kelb.exe's runs a few at a time: most of a run is Wine starting a process.
  std::vector<Outcome> outcomes(inputs.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    const TempDir dir;
    for (std::size_t i; (i = next++) < outcomes.size();)
      outcomes[i] = runKelbExe(dir, readFile(inputs[i]).value_or(""));
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();

  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    SCOPED_TRACE(inputs[i].filename().string());
    const Outcome& windows = outcomes[i];
    const std::optional<Outcome> linux = linuxAnswer(inputs[i]);
    EXPECT_TRUE(linux) << "the build wrote no answer of the Linux kelb for " << inputs[i];
    if (!linux) continue;
    EXPECT_EQ(windows.err, "");
    EXPECT_EQ(windows.exitCode, linux->exitCode);
    EXPECT_EQ(windows.output, linux->output);
    const std::vector<std::string> windowsLines = reportLines(windows.out);
    const std::vector<std::string> linuxLines = reportLines(linux->out);
    EXPECT_EQ(windowsLines.size(), linuxLines.size()) << windows.out << "\n" << linux->out;
    if (windowsLines.size() == linuxLines.size() && windowsLines.size() > 1) {
      EXPECT_EQ(windowsLines[1], linuxLines[1]);
    }
    for (const std::uint64_t address : reportAddresses(windowsLines))
      EXPECT_TRUE(windowsCode().contains(address)) << std::hex << address << " lies outside kelb.exe's .text";
  }
}

INSTANTIATE_TEST_SUITE_P(FuzzCorpora, SameAsLinux, ::testing::ValuesIn(chunks()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelb::test
