// What the fault probe's tests share on both platforms: the faults that each
// build converts into a report, how a report's addresses are read, and the
// checks of the reports that both builds write alike.
#pragma once

#include <csignal>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/failure_report.h"
#include "support/process_runner.h"

namespace kelb::test {

struct ConvertedFault {
  const char* mode;
  const char* kindAndMessage;
  const char* function;  // the faulting instruction is at function + "_fault"
};

inline void PrintTo(const ConvertedFault& fault, std::ostream* out) { *out << fault.mode; }

// The faults every build converts, each with the kind line its report gives,
// followed by the given ones of one build.
inline std::vector<ConvertedFault> convertedFaults(std::vector<ConvertedFault> onlyHere = {}) {
  std::vector<ConvertedFault> faults{
      {"read-bad-pointer", "EACCESSVIOLATION : Access violation", "readThroughBadPointer"},
      {"write-bad-pointer", "EACCESSVIOLATION : Access violation", "writeThroughBadPointer"},
      {"illegal-instruction", "EXCEPTION : Unknown Run-Time error : 217", "executeIllegalInstruction"},
      {"privileged-instruction", "EXCEPTION : Unknown Run-Time error : 217", "executePrivilegedInstruction"},
  };
  // Only x86 and s390x trap on an integer division by zero, and only the x87
  // unit traps on a floating-point one: the others' units are reset to no
  // traps.
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__)
  faults.push_back({"integer-divide", "EDIVBYZERO : Division by zero", "divideIntegerByZero"});
#endif
#if defined(__x86_64__) || defined(__i386__)
  faults.push_back({"x87-divide", "EDIVBYZERO : Division by zero", "divideX87ByZero"});
#endif
  faults.insert(faults.end(), onlyHere.begin(), onlyHere.end());
  return faults;
}

// A probe mode as a test name: "read-bad-pointer" becomes "readbadpointer".
inline std::string modeTestName(std::string mode) {
  std::erase(mode, '-');
  return mode;
}

// The address as a report prints it: its low 32 bits in eight upper-case
// hexadecimal digits.
inline std::string hex8(std::uint64_t address) {
  char text[9];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(address & 0xFFFFFFFFu));
  return text;
}

// The address of a trace line ("  0x" and eight upper-case digits).
inline std::optional<std::uint64_t> traceAddress(const std::string& line) {
  if (line.size() != 12 || line.compare(0, 4, "  0x") != 0) return std::nullopt;
  if (line.find_first_not_of("0123456789ABCDEF", 4) != std::string::npos) return std::nullopt;
  return std::stoull(line.substr(4), nullptr, 16);
}

// Whether the address lies inside the probe's function of that (C) name.
using InProbeFunction = std::function<bool(const std::string& function, std::uint64_t address)>;

// The report names the faulting instruction (at), then walks from the
// faulting function's frame through the probe's routine to the entry routine.
inline void expectConvertedFaultReport(const RunResult& run, const ConvertedFault& fault, std::uint64_t at,
                                       const InProbeFunction& inProbeFunction) {
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(inProbeFunction(fault.function, at));
  const std::string head = "An unhandled exception occurred at 0x" + hex8(at) + " :\r\n" + fault.kindAndMessage +
                           "\r\n  0x" + hex8(at) + "\r\n";
  ASSERT_EQ(run.out.substr(0, head.size()), head);

  const std::vector<std::string> lines = reportLines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  const auto intoRoutine = traceAddress(lines[3]);
  const auto intoEntry = traceAddress(lines[4]);
  ASSERT_TRUE(intoRoutine && intoEntry) << run.out;
  EXPECT_TRUE(inProbeFunction("probeRoutine", *intoRoutine)) << lines[3];
  EXPECT_TRUE(inProbeFunction("enterWithNullFrameLink", *intoEntry)) << lines[4];
  EXPECT_EQ(lines[5], "");
}

// The walk runs down the exhausted stack, every frame one of the recursion's,
// until its line limit (frameLines).
inline void expectStackOverflowReport(const RunResult& run, std::size_t frameLines,
                                      const InProbeFunction& inProbeFunction) {
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = reportLines(run.out);
  ASSERT_EQ(lines.size(), 3 + frameLines + 1) << run.out.substr(0, 400);
  ASSERT_EQ(lines[0].size(), 47u) << lines[0];
  const std::string at = lines[0].substr(37, 8);
  EXPECT_EQ(lines[0], "An unhandled exception occurred at 0x" + at + " :");
  EXPECT_EQ(lines[1], "EXCEPTION : Unknown Run-Time error : 202");
  EXPECT_EQ(lines[2], "  0x" + at);
  const auto faultAddress = traceAddress(lines[2]);
  ASSERT_TRUE(faultAddress);
  EXPECT_TRUE(inProbeFunction("recurseWithoutEnd", *faultAddress)) << lines[2];
  const auto returnAddress = traceAddress(lines[3]);
  ASSERT_TRUE(returnAddress) << lines[3];
  EXPECT_TRUE(inProbeFunction("recurseWithoutEnd", *returnAddress)) << lines[3];
  for (std::size_t i = 3; i < 3 + frameLines; ++i) EXPECT_EQ(lines[i], lines[3]) << "line " << i + 1;
  EXPECT_EQ(lines.back(), "");
}

struct FloatingPointCase {
  const char* mode;
  std::uint32_t controlWordAtError;
  const char* kindAndMessage;
};

inline void PrintTo(const FloatingPointCase& floatingPoint, std::ostream* out) { *out << floatingPoint.mode; }

// A floating point fault reinitialises the x87 unit before the error is
// raised, an integer one leaves it alone. Elsewhere no floating-point fault
// can happen, and another fault leaves the probe's rounding mode in place.
#if defined(__x86_64__) || defined(__i386__)
inline constexpr std::uint32_t START_CONTROL_WORD = 0x1332;
inline constexpr std::uint32_t RESERVED_CONTROL_BITS = 0x40;  // may read back as 1
inline constexpr std::uint32_t STATUS_FLAGS = 0xBF;
inline const FloatingPointCase FLOATING_POINT_CASES[] = {{"x87-divide", 0x1332, "EDIVBYZERO : Division by zero"},
                                                         {"integer-divide", 0x1F32, "EDIVBYZERO : Division by zero"}};
#else
inline constexpr std::uint32_t START_CONTROL_WORD = 0;
inline constexpr std::uint32_t RESERVED_CONTROL_BITS = 0;
inline constexpr std::uint32_t STATUS_FLAGS = ~std::uint32_t{0};
#if defined(__riscv)
inline constexpr std::uint32_t PROBE_CONTROL_WORD = 0x20;
#else
inline constexpr std::uint32_t PROBE_CONTROL_WORD = 1;
#endif
inline const FloatingPointCase FLOATING_POINT_CASES[] = {
    {"illegal-instruction", PROBE_CONTROL_WORD, "EXCEPTION : Unknown Run-Time error : 217"}};
#endif

// What only the Linux probe's processor does. On x86-64 a trap flag, which
// must not follow the thread into the report, and the x87 cases above; a
// program cannot step itself on arm64, ppc64le, s390x or riscv64, which
// raise no floating-point fault (their traps stay off); arm64's trap, a
// breakpoint (BRK), has no row in the filter's table, as x86's int3 has none.
struct DeclinedFault {
  const char* mode;
  int signal;
};

inline void PrintTo(const DeclinedFault& fault, std::ostream* out) { *out << fault.mode; }

#if defined(__x86_64__)
inline const std::vector<ConvertedFault> LINUX_PROCESSOR_FAULTS = {
    {"single-step", "EXCEPTION : Unknown Run-Time error : 217", "stepWithTrapFlag"}};
inline const std::vector<FloatingPointCase> LINUX_FLOATING_POINT_CASES(std::begin(FLOATING_POINT_CASES),
                                                                       std::end(FLOATING_POINT_CASES));
inline const std::vector<DeclinedFault> LINUX_DECLINED_FAULTS = {};
#elif defined(__aarch64__)
inline const std::vector<ConvertedFault> LINUX_PROCESSOR_FAULTS = {};
inline const std::vector<FloatingPointCase> LINUX_FLOATING_POINT_CASES = {};
inline const std::vector<DeclinedFault> LINUX_DECLINED_FAULTS = {{"breakpoint", SIGTRAP}};
#else
// ppc64le, s390x and riscv64: no single-step trap and no floating-point
// fault, and a fault that is none leaves the probe's rounding mode as it was.
inline const std::vector<ConvertedFault> LINUX_PROCESSOR_FAULTS = {};
inline const std::vector<FloatingPointCase> LINUX_FLOATING_POINT_CASES(std::begin(FLOATING_POINT_CASES),
                                                                       std::end(FLOATING_POINT_CASES));
inline const std::vector<DeclinedFault> LINUX_DECLINED_FAULTS = {};
#endif

// The run of the probe with record-fpu, and what it recorded in fpu.txt: the
// words it was entered with and those at the error. Bit 6 of the control word
// is reserved and may read back as 1.
inline void expectFpuRecord(const RunResult& run, const std::optional<std::string>& recorded,
                            const FloatingPointCase& floatingPoint) {
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\r\n" + std::string(floatingPoint.kindAndMessage) + "\r\n"), std::string::npos) << run.out;

  ASSERT_TRUE(recorded) << "the error never reached the hook";
  unsigned entryWord = 0, controlWord = 0, statusWord = 0;
  ASSERT_EQ(std::sscanf(recorded->c_str(), "entry %x\nerror %x %x", &entryWord, &controlWord, &statusWord), 3)
      << *recorded;
  EXPECT_EQ(entryWord & ~RESERVED_CONTROL_BITS, START_CONTROL_WORD) << *recorded;
  EXPECT_EQ(controlWord & ~RESERVED_CONTROL_BITS, floatingPoint.controlWordAtError) << *recorded;
  // No exception flag and no pending exception left over from the fault.
  EXPECT_EQ(statusWord & STATUS_FLAGS, 0u) << *recorded;
}

}  // namespace kelb::test
