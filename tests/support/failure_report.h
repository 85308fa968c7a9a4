// Checks of the five-line failure report that kelb writes when a driver
// check fires, against the description the build wrote of the binary
// (support/symbols.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelb::test {

// A driver check site: the n-th (0-based) call of `call` in the driver's
// source, counted in source order.
struct CheckSite {
  const char* call;
  int ordinal;
};

inline constexpr CheckSite OPEN_INPUT{"CHECK_IO", 0};
inline constexpr CheckSite FIRST_LINE{"CHECK_IO", 1};
inline constexpr CheckSite ITEM_LINE{"CHECK_IO", 2};
inline constexpr CheckSite CLOSE_INPUT{"CHECK_IO", 3};
inline constexpr CheckSite OPEN_OUTPUT{"CHECK_IO", 4};
inline constexpr CheckSite COUNT_LINE{"CHECK_IO", 5};
inline constexpr CheckSite COST_LINE{"CHECK_IO", 6};
inline constexpr CheckSite CLOSE_OUTPUT{"CHECK_IO", 7};
inline constexpr CheckSite ITEM_COUNT_RANGE{"RAISE_RANGE_ERROR", 0};
inline constexpr CheckSite SEARCH_RANGE{"RAISE_RANGE_ERROR", 1};

// The lines of a report, split at each CR LF. Bytes after the last CR LF are
// a line of their own, so that a report cut short or followed by anything
// fails the check of its last, empty line.
std::vector<std::string> reportLines(const std::string& out);

// The two addresses of a report, as the hexadecimal digits it prints.
struct ReportAddresses {
  std::string failure;  // lines 1 and 3
  std::string caller;   // line 4, the driver's return address
};

// Checks the report's bytes: line 1 "An unhandled exception occurred at 0x" A
// " :", line 2 the kind line, line 3 "  0x" A, line 4 "  0x" R, line 5 empty,
// every line ended by CR LF, A and R eight upper-case hexadecimal digits.
std::optional<ReportAddresses> parseFailureReport(const std::string& out, const std::string& kindLine);

// The same for the plain error report: line 1 "Runtime error " N " at 0x" A,
// line 2 "  0x" A, line 3 "  0x" R, line 4 empty.
std::optional<ReportAddresses> parsePlainErrorReport(const std::string& out, int code);

std::uint64_t addressValue(const std::string& hexDigits);

// A check site as kelb's description gives it: the address a report gives
// for it, the return address of its call, and the call's source line.
struct DescribedSite {
  std::uint64_t address = 0;
  std::string line;  // "driver.cpp:N"
};
std::optional<DescribedSite> describedSite(CheckSite site);

// Whether the address is the one a report gives for the check site.
::testing::AssertionResult isCheckSiteAddress(std::uint64_t address, CheckSite site);

// "driver.cpp:N" of a check site in the driver's source (the Linux helpers
// only: it reads the source tree).
std::string sourceLineOf(CheckSite site);

// The whole check of a failure report: its bytes, A inside kelb::runDriver
// at the given check site, and R inside enterWithNullFrameLink.
void expectFailureReport(const std::string& out, const std::string& kindLine, CheckSite site);

}  // namespace kelb::test
