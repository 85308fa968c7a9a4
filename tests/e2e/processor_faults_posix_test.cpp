// Processor faults in a probe entered exactly as kelb is: each converted fault
// ends with the failure report naming the faulting instruction and exit code
// 217; a fault the filter declines ends the process by its signal with
// nothing written.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/debugger.h"
#include "support/emulation.h"
#include "support/failure_report.h"
#include "support/fault_probe.h"
#include "support/hidden_proc.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

using namespace std::chrono_literals;

// The sanitizer's own handlers own the fault signals in that build.
#ifdef KELB_SANITIZE
constexpr bool faultSignalsAreOurs = false;
#else
constexpr bool faultSignalsAreOurs = true;
#endif

// Function and label addresses of a built program, from nm.
class SymbolTable {
 public:
  struct Symbol {
    std::uint64_t address = 0;
    std::uint64_t size = 0;
  };

  explicit SymbolTable(const std::string& program) {
    const std::string command = KELB_BINUTILS_PREFIX "nm -C -S --defined-only '" + program + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) add(line);
    ::pclose(pipe);
  }

  std::optional<Symbol> find(const std::string& name) const {
    const auto it = symbols_.find(name);
    if (it == symbols_.end()) return std::nullopt;
    return it->second;
  }

  bool contains(const std::string& function, std::uint64_t address) const {
    const auto symbol = find(function);
    return symbol && address >= symbol->address && address < symbol->address + symbol->size;
  }

 private:
  // "address [size] type name"; the name may hold spaces once demangled.
  void add(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::istringstream in(line);
    std::string address, second, third;
    in >> address >> second;
    Symbol symbol{std::stoull(address, nullptr, 16), 0};
    if (second.size() == address.size()) {
      symbol.size = std::stoull(second, nullptr, 16);
      in >> third;
    }
    std::string name;
    std::getline(in >> std::ws, name);
    symbols_.emplace(name, symbol);
  }

  std::map<std::string, Symbol> symbols_;
};

const SymbolTable& probeSymbols() {
  static const SymbolTable table(probePath("probe_fault"));
  return table;
}

bool inProbeFunction(const std::string& function, std::uint64_t address) {
  return probeSymbols().contains(function, address);
}

std::uint64_t labelAddress(const std::string& name) {
  const auto symbol = probeSymbols().find(name);
  return symbol ? symbol->address : 0;
}

RunOptions probeOptions(const TempDir& dir, std::vector<std::string> args) {
  RunOptions options;
  options.workDir = dir.path();
  options.program = probePath("probe_fault");
  options.args = std::move(args);
  options.inChild = [] {
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
  };
  return options;
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!faultSignalsAreOurs) GTEST_SKIP() << "the sanitizer handles the fault signals in this build";
    ASSERT_TRUE(probeSymbols().find("enterWithNullFrameLink")) << "nm cannot read the probe";
  }
};

class ConvertedFaultTest : public FaultTest, public ::testing::WithParamInterface<ConvertedFault> {};

// The report names the faulting instruction, then walks from the faulting
// function's frame through the probe's routine to the entry routine.
TEST_P(ConvertedFaultTest, EndsWithTheReportAtTheFaultingInstruction) {
  const ConvertedFault& fault = GetParam();
  TempDir dir;
  const RunResult run = runProgram(probeOptions(dir, {fault.mode}));

  const std::uint64_t at = labelAddress(std::string(fault.function) + "_fault");
  ASSERT_NE(at, 0u);
  expectConvertedFaultReport(run, fault, at, inProbeFunction);
}

INSTANTIATE_TEST_SUITE_P(Faults, ConvertedFaultTest, ::testing::ValuesIn(convertedFaults(LINUX_PROCESSOR_FAULTS)),
                         [](const auto& info) { return modeTestName(info.param.mode); });

// How /proc looks to the probe: as usual, hidden under an empty file system,
// or out of reach for want of a descriptor. Without it the stack's bounds
// come from what the process knows of itself.
enum class ProcAccess { Readable, MountedOver, NoDescriptorFree };

struct StackOverflowCase {
  StdoutMode stdoutMode;
  const char* name;
  std::size_t frameLines;
  ProcAccess proc = ProcAccess::Readable;
};

void PrintTo(const StackOverflowCase& overflow, std::ostream* out) { *out << overflow.name; }

class StackOverflowTest : public FaultTest, public ::testing::WithParamInterface<StackOverflowCase> {};

// The walk runs down the exhausted stack, every frame one of the recursion's,
// until its line limit: 257 lines, or 9 to a terminal.
TEST_P(StackOverflowTest, EndsWithTheReportAndAWalkCutAtItsLimit) {
  const ProcAccess proc = GetParam().proc;
  if (proc == ProcAccess::MountedOver && !canMountOverProc())
    GTEST_SKIP() << "mounting over /proc needs root (allowed to mount), which this is not";
  TempDir dir;
  // The probe lowers its descriptor limit itself, once the dynamic loader
  // has opened what it needs.
  RunOptions options = probeOptions(dir, proc == ProcAccess::NoDescriptorFree
                                             ? std::vector<std::string>{"stack-overflow", "no-descriptor-free"}
                                             : std::vector<std::string>{"stack-overflow"});
  // An unlimited stack would only end when memory does.
  options.inChild = [proc] {
    const struct rlimit noCore = {0, 0};
    const struct rlimit stack = {8u << 20, 8u << 20};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_STACK, &stack);
    if (proc == ProcAccess::MountedOver) mountOverProc();
  };
  options.stdoutMode = GetParam().stdoutMode;
  options.stdoutFile = dir / "stdout.txt";
  expectStackOverflowReport(runProgram(options), GetParam().frameLines, inProbeFunction);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StackOverflowTest,
    ::testing::Values(StackOverflowCase{StdoutMode::Pipe, "Pipe", 257},
                      StackOverflowCase{StdoutMode::File, "File", 257},
                      StackOverflowCase{StdoutMode::Terminal, "Terminal", 9},
                      StackOverflowCase{StdoutMode::Pipe, "PipeProcMountedOver", 257, ProcAccess::MountedOver},
                      StackOverflowCase{StdoutMode::Pipe, "PipeNoDescriptorFree", 257, ProcAccess::NoDescriptorFree}),
    [](const auto& info) { return std::string(info.param.name); });

class FloatingPointResetTest : public FaultTest, public ::testing::WithParamInterface<FloatingPointCase> {};

// The probe loads a control word of its own before the fault, so that the
// words at the error show whether the fault path reset the x87 unit.
TEST_P(FloatingPointResetTest, ControlWordAtTheErrorShowsWhetherTheUnitWasReset) {
  TempDir dir;
  const RunResult run = runProgram(probeOptions(dir, {GetParam().mode, "record-fpu"}));
  expectFpuRecord(run, readFile(dir / "fpu.txt"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Faults, FloatingPointResetTest, ::testing::ValuesIn(LINUX_FLOATING_POINT_CASES),
                         [](const auto& info) { return modeTestName(info.param.mode); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FloatingPointResetTest);  // none on arm64

void expectEndedBySignalWithNothingWritten(const RunResult& run, int signal) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_FALSE(run.exited) << "exit code " << run.exitCode;
  EXPECT_EQ(run.signal, signal);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST_F(FaultTest, AFaultOnAnotherThreadIsDeclined) {
  KELB_SKIP_UNDER_QEMU_USER("qemu writes its own line to standard error for a program that a signal ends");
  TempDir dir;
  expectEndedBySignalWithNothingWritten(runProgram(probeOptions(dir, {"second-thread"})), SIGSEGV);
}

class DeclinedFaultTest : public FaultTest, public ::testing::WithParamInterface<DeclinedFault> {};

TEST_P(DeclinedFaultTest, EndsByItsSignalWithNothingWritten) {
  KELB_SKIP_UNDER_QEMU_USER("qemu writes its own line to standard error for a program that a signal ends");
  TempDir dir;
  expectEndedBySignalWithNothingWritten(runProgram(probeOptions(dir, {GetParam().mode})), GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Faults, DeclinedFaultTest, ::testing::ValuesIn(LINUX_DECLINED_FAULTS),
                         [](const auto& info) { return modeTestName(info.param.mode); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DeclinedFaultTest);  // none on x86-64

class SignalFromAnotherProcessTest : public FaultTest, public ::testing::WithParamInterface<int> {};

// A fault signal that another process sends is no fault of the program's.
TEST_P(SignalFromAnotherProcessTest, IsDeclined) {
  KELB_SKIP_UNDER_QEMU_USER("qemu writes its own line to standard error for a program that a signal ends");
  const int signal = GetParam();
  TempDir dir;
  RunOptions options = probeOptions(dir, {"wait-for-signal"});
  options.timeout = 10s;
  std::thread sender([&] {
    const auto deadline = std::chrono::steady_clock::now() + 8s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto pid = readFile(dir / "probe.pid")) {
        ::kill(static_cast<pid_t>(std::stol(*pid)), signal);
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  });
  const RunResult run = runProgram(options);
  sender.join();
  expectEndedBySignalWithNothingWritten(run, signal);
}

INSTANTIATE_TEST_SUITE_P(Faults, SignalFromAnotherProcessTest,
                         ::testing::Values(SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A debugger stops kelb as it enters the item pass, clears the pointer to the
// cost tables and lets the access violation that follows reach kelb's own
// handler. Where the processor faulted is what the debugger saw.
TEST_F(FaultTest, AFaultInjectedIntoKelbsItemPassEndsWithTheReport) {
  KELB_SKIP_UNDER_QEMU_USER(
      "the debugger cannot run a program of another processor; "
      "ProcessorFault.ABadPointerInTheItemPassEndsWithTheAccessViolationReport plants one");
  const auto gdb = findOnPath("gdb");
  if (!gdb) GTEST_SKIP() << "gdb is not installed";
  // Its entry, from the symbol table: a build without full debug
  // information gives the debugger no C++ names to parse.
  const auto applyItems = symbolOf(KELB_BINARY, "_ZN4kelb10applyItemsERNS_10CostTablesEPKii");
  ASSERT_TRUE(applyItems) << "kelb::applyItems is not in " << KELB_BINARY;
  std::ostringstream breakpoint;
  breakpoint << "break *0x" << std::hex << applyItems->start;
  TempDir dir;
  writeFile(dir / "kelb.in", "3 5\r\n1\r\n2\r\n3\r\n");
  RunOptions options;
  options.workDir = dir.path();
  options.program = *gdb;
  options.timeout = 60s;
  // clang-format off
  options.args = {"-batch", "-nx",
                  "-ex", "set debuginfod enabled off",
                  "-ex", "handle SIGSEGV stop print pass",
                  "-ex", breakpoint.str(),
                  "-ex", "run > kelb.stdout 2> kelb.stderr < /dev/null",
                  "-ex", "delete",
                  "-ex", std::string("set ") + FIRST_ARGUMENT_REGISTER + " = 0",
                  "-ex", "continue",
                  "-ex", "printf \"fault-pc=%lx\\n\", $pc",
                  "-ex", "continue",
                  "-ex", "printf \"exit-code=%d\\n\", $_exitcode",
                  KELB_BINARY};
  // clang-format on
  const RunResult debugger = runProgram(options);
  const std::string said = debugger.out + debugger.err;
  if (tracingRefused(said)) GTEST_SKIP() << "the debugger may not trace here: " << said;
  const auto faultPc = valueAfter(said, "fault-pc=");
  const auto exitCode = valueAfter(said, "exit-code=");
  ASSERT_TRUE(faultPc && exitCode) << said;

  EXPECT_EQ(*exitCode, "217") << said;
  EXPECT_EQ(readFile(dir / "kelb.stderr"), "");
  const std::string out = readFile(dir / "kelb.stdout").value_or("");
  const std::string at = hex8(std::stoull(*faultPc, nullptr, 16));
  const std::string head =
      "An unhandled exception occurred at 0x" + at + " :\r\nEACCESSVIOLATION : Access violation\r\n  0x" + at + "\r\n";
  ASSERT_EQ(out.substr(0, head.size()), head);
  // The walk ends with the driver's return into the entry routine; before it
  // come the item pass's own frames, as many as the build gave it.
  const std::vector<std::string> lines = reportLines(out);
  ASSERT_GE(lines.size(), 5u) << out;
  const SymbolTable symbols(KELB_BINARY);
  const auto intoEntry = traceAddress(lines[lines.size() - 2]);
  ASSERT_TRUE(intoEntry) << out;
  EXPECT_TRUE(symbols.contains("enterWithNullFrameLink", *intoEntry)) << out;
  if (lines.size() > 5) {
    const auto intoDriver = traceAddress(lines[lines.size() - 3]);
    ASSERT_TRUE(intoDriver) << out;
    EXPECT_TRUE(symbols.contains("kelb::runDriver()", *intoDriver)) << out;
  }
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(readFile(dir / "kelb.out"), std::nullopt);
}

}  // namespace
}  // namespace kelb::test
