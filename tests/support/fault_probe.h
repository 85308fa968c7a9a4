// What the fault probe's tests share on both platforms: the faults that each
// build converts into a report, and how a report's addresses are read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kelb::test {

struct ConvertedFault {
  const char* mode;
  const char* kindAndMessage;
  const char* function;  // the faulting instruction is at function + "_fault"
};

inline void PrintTo(const ConvertedFault& fault, std::ostream* out) { *out << fault.mode; }

// The faults both builds convert, each with the kind line its report gives,
// followed by the given ones of one build.
inline std::vector<ConvertedFault> convertedFaults(std::vector<ConvertedFault> onlyHere = {}) {
  std::vector<ConvertedFault> faults{
      {"read-bad-pointer", "EACCESSVIOLATION : Access violation", "readThroughBadPointer"},
      {"write-bad-pointer", "EACCESSVIOLATION : Access violation", "writeThroughBadPointer"},
      {"integer-divide", "EDIVBYZERO : Division by zero", "divideIntegerByZero"},
      {"x87-divide", "EDIVBYZERO : Division by zero", "divideX87ByZero"},
      {"illegal-instruction", "EXCEPTION : Unknown Run-Time error : 217", "executeIllegalInstruction"},
      {"privileged-instruction", "EXCEPTION : Unknown Run-Time error : 217", "executePrivilegedInstruction"},
  };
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

}  // namespace kelb::test
