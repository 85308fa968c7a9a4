// What a fault in kelb.exe's own code leaves of the x87 unit: a copy of the
// image, patched where runDriver has just opened kelb.out, loads a control
// word of its own and faults there. A second patch reads the control and
// status words at the entry of resumeAfterFault or of runError and ends the
// process with them as its exit code. The addresses come from the symbols
// the build wrote of kelb.exe; the fault probe, a program of its own, shows
// the same only for the failure library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "support/failure_report.h"
#include "support/injected_x87_fault.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

constexpr std::uint8_t CALL_REL32 = 0xE8;

std::uint32_t readU32(const std::string& bytes, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

void putU32(std::string& bytes, std::size_t at, std::uint32_t value) { std::memcpy(&bytes[at], &value, sizeof value); }

// kelb.exe's bytes, addressed as loaded: its base never moves.
class Image {
 public:
  explicit Image(std::string bytes) : bytes_(std::move(bytes)) {}

  // The file offset of a loaded address, from the section table.
  std::optional<std::size_t> offsetOf(std::uint32_t address) const {
    const std::uint32_t header = readU32(bytes_, 0x3C);
    const std::size_t sections =
        static_cast<unsigned char>(bytes_[header + 6]) | static_cast<unsigned char>(bytes_[header + 7]) << 8;
    const std::size_t optionalSize =
        static_cast<unsigned char>(bytes_[header + 20]) | static_cast<unsigned char>(bytes_[header + 21]) << 8;
    const std::uint32_t base = readU32(bytes_, header + 24 + 28);
    for (std::size_t i = 0; i < sections; ++i) {
      const std::size_t entry = header + 24 + optionalSize + 40 * i;
      const std::uint32_t start = base + readU32(bytes_, entry + 12);
      if (address >= start && address - start < readU32(bytes_, entry + 16)) {
        return readU32(bytes_, entry + 20) + (address - start);
      }
    }
    return std::nullopt;
  }

  // The return address of the one call of the callee inside the function.
  std::optional<std::uint32_t> returnFromCall(const Symbol& function, std::uint32_t callee) const {
    const auto start = offsetOf(static_cast<std::uint32_t>(function.start));
    if (!start) return std::nullopt;
    std::optional<std::uint32_t> found;
    for (std::uint32_t at = 0; at + 5 <= function.size; ++at) {
      const std::uint32_t next = static_cast<std::uint32_t>(function.start) + at + 5;
      if (static_cast<std::uint8_t>(bytes_[*start + at]) == CALL_REL32 &&
          next + readU32(bytes_, *start + at + 1) == callee) {
        if (found) return std::nullopt;
        found = next;
      }
    }
    return found;
  }

  void write(std::uint32_t address, const std::string& code) { bytes_.replace(*offsetOf(address), code.size(), code); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::string asBytes(const std::vector<std::uint8_t>& code) { return std::string(code.begin(), code.end()); }

// At the site: fldcw from the word stored after the fault, then the fault.
std::string faultAt(std::uint32_t site, const std::string& mode) {
  const std::string fault = asBytes(faultInstructions(mode));
  std::string code = "\xD9\x2D....";
  putU32(code, 2, site + static_cast<std::uint32_t>(code.size() + fault.size()));
  code += fault;
  code.push_back(static_cast<char>(FAULTING_CONTROL_WORD & 0xFF));
  code.push_back(static_cast<char>(FAULTING_CONTROL_WORD >> 8));
  return code;
}

// At a function's entry: push 0; fnstcw [esp]; fnstsw [esp+2]; call the exit
// with that double word.
std::string exitWithWordsAt(std::uint32_t entry, std::uint32_t exitProcess) {
  std::string code("\x6A\x00\xD9\x3C\x24\xDD\x7C\x24\x02\xE8....", 14);
  putU32(code, 10, exitProcess - (entry + static_cast<std::uint32_t>(code.size())));
  return code;
}

// Where among the fault's instructions the report puts it: the x87 fault at
// the division, the instruction the unit names.
std::uint32_t faultingInstructionOffset(const std::string& mode) { return mode == "x87-divide" ? 4 : 2; }

std::uint32_t symbolStart(const std::string& name) {
  const auto symbol = symbolOf(KELB_BINARY, name);
  if (!symbol) ADD_FAILURE() << name << " is missing from kelb.exe's symbols";
  return symbol ? static_cast<std::uint32_t>(symbol->start) : 0;
}

class X87AfterFaultTest : public ::testing::TestWithParam<FloatingPointCase> {
 protected:
  void SetUp() override {
    std::ifstream in(KELB_BINARY, std::ios::binary);
    image.emplace(std::string(std::istreambuf_iterator<char>(in), {}));
    const auto driver = symbolOf(KELB_BINARY, "_ZN4kelb9runDriverEv");
    ASSERT_TRUE(driver) << "runDriver is missing from kelb.exe's symbols";
    const auto site = image->returnFromCall(*driver, symbolStart("_ZN4kelb9openWriteERNS_11TextChannelE"));
    ASSERT_TRUE(site) << "no single call of openWrite in runDriver";
    image->write(*site, faultAt(*site, GetParam().mode));
    faultAddress = *site + 6 + faultingInstructionOffset(GetParam().mode);
  }

  // The patched copy, with the words read at the entry given, or none.
  RunResult run(std::optional<std::uint32_t> readWordsAt) {
    Image copy = *image;
    if (readWordsAt)
      copy.write(*readWordsAt, exitWithWordsAt(*readWordsAt, symbolStart("_ZN4kelb8platform11ExitProcessEj")));
    TempDir dir;
    writeFile(dir / "kelb.in", "3 5\r\n2\r\n1\r\n3\r\n");
    writeFile(dir / "kelb.exe", copy.bytes());
    RunOptions options;
    options.workDir = dir.path();
    options.program = (dir / "kelb.exe").string();
    return runProgram(options);
  }

  std::optional<Image> image;
  std::uint32_t faultAddress = 0;
};

TEST_P(X87AfterFaultTest, ResumesWithTheFaultingWordsAndResetsOnlyForAFloatingPointFault) {
  const RunResult report = run(std::nullopt);
  EXPECT_EQ(report.exitCode, 217);
  ASSERT_EQ(report.out.substr(0, 49), "An unhandled exception occurred at 0x" + hex8(faultAddress) + " :\r\n")
      << report.out;
  EXPECT_EQ(reportLines(report.out).at(1), "EDIVBYZERO : Division by zero");

  const RunResult atResume = run(symbolStart("_ZN4kelb16resumeAfterFaultEv"));
  const RunResult atError = run(symbolStart("_ZN4kelb8runErrorEtPKvPKNS_5FrameE"));
  ASSERT_TRUE(atResume.exited && atError.exited);
  const auto words = [](const RunResult& run) { return static_cast<std::uint32_t>(run.exitCode); };
  expectWordsAfterFault(GetParam(), static_cast<std::uint16_t>(words(atResume)),
                        static_cast<std::uint16_t>(words(atError)), static_cast<std::uint16_t>(words(atError) >> 16));
}

INSTANTIATE_TEST_SUITE_P(InKelbExe, X87AfterFaultTest, ::testing::ValuesIn(FLOATING_POINT_CASES),
                         [](const auto& info) { return modeTestName(info.param.mode); });

}  // namespace
}  // namespace kelb::test
