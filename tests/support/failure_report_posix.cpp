// The check sites of the Linux build's binaries, read with binutils where
// the test runs.
#include <fstream>
#include <sstream>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/symbols.h"

namespace kelb::test {
namespace {

// Runs a binary tool of the toolchain on kelb and returns what it printed.
std::string toolOutput(const std::string& command, const std::vector<std::string>& args) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec " + command + " \"$@\"", "sh"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  const RunResult run = runProgram(options);
  EXPECT_TRUE(run.exited && run.exitCode == 0) << command << ": " << run.err;
  return run.out;
}

std::string baseNameAndLine(const std::string& location) {
  std::string trimmed = location.substr(0, location.find(' '));  // drops " (discriminator n)"
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

std::string sourceLineOf(std::uint64_t address) {
  std::ostringstream hex;
  hex << "0x" << std::hex << address;
  std::string location = toolOutput(KELB_BINUTILS_PREFIX "addr2line", {"-e", KELB_BINARY, hex.str()});
  if (!location.empty() && location.back() == '\n') location.pop_back();
  return baseNameAndLine(location);
}

std::string sourceLineOf(CheckSite site) {
  std::ifstream source(std::string(KELB_SOURCE_DIR) + "/src/driver/driver.cpp");
  EXPECT_TRUE(source.good());
  int seen = 0;
  int number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    const std::size_t code = line.find_first_not_of(' ');
    if (code == std::string::npos || line.compare(code, 2, "//") == 0) continue;
    if (line.find(std::string(site.call) + "(") != std::string::npos && seen++ == site.ordinal)
      return "driver.cpp:" + std::to_string(number);
  }
  ADD_FAILURE() << "driver.cpp has no call " << site.ordinal << " of " << site.call;
  return {};
}

std::vector<std::uint64_t> callReturnAddresses(const std::string& function, const std::string& callee) {
  std::istringstream lines(
      toolOutput(KELB_BINUTILS_PREFIX "objdump",
                 {"-d", "--no-show-raw-insn", "--disassemble=" + linkerName(function), KELB_BINARY}));
  std::vector<std::uint64_t> found;
  bool callPending = false;
  for (std::string line; std::getline(lines, line);) {
    // Instruction lines read "  4012c2:\tcall   401660 <name>" (x86) or
    // "  400c48:\tbl\t403260 <name>" (arm64).
    const std::size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const std::uint64_t address = std::stoull(line.substr(0, colon), nullptr, 16);
    if (callPending) found.push_back(address);
    // A call as each processor writes it (x86's call, arm64's and ppc64le's
    // bl, s390x's brasl, riscv64's jal); on ppc64le it may name the callee's
    // local entry, a few bytes into it.
    const std::string mnemonic = line.substr(colon + 2, line.find_first_of(" \t", colon + 2) - colon - 2);
    const bool isCall = mnemonic.starts_with("call") || mnemonic == "bl" || mnemonic == "brasl" || mnemonic == "jal";
    const std::string target = "<" + linkerName(callee);
    const std::size_t at = line.find(target);
    callPending = isCall && at != std::string::npos &&
                  (line.compare(at + target.size(), 1, ">") == 0 || line.compare(at + target.size(), 3, "+0x") == 0);
  }
  return found;
}

::testing::AssertionResult isCheckSiteAddress(std::uint64_t address, CheckSite site) {
  // A return address: the instruction before it is the call of the check.
  const std::string at = sourceLineOf(address - 1);
  const std::string expected = sourceLineOf(site);
  if (at == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << site.call << " #" << site.ordinal << " is at " << expected
                                       << ", the report's " << std::hex << address << " after " << at;
}

}  // namespace kelb::test
