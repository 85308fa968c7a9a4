#include "support/failure_report.h"

#include "support/process_runner.h"
#include "support/symbols.h"

namespace kelb::test {
namespace {

bool isHex8(const std::string& digits) {
  return digits.size() == 8 && digits.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// "  0x" and eight upper-case hexadecimal digits.
bool isTraceLine(const std::string& line) { return line.rfind("  0x", 0) == 0 && isHex8(line.substr(4)); }

}  // namespace

std::vector<std::string> reportLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t next; (next = out.find("\r\n", at)) != std::string::npos; at = next + 2)
    lines.push_back(out.substr(at, next - at));
  // A closing CR LF adds no further line: "a\r\n" gives one line, "a\r\n\r\n" gives "a" and "",
  // and empty output gives no lines at all.
  if (at != out.size()) lines.push_back(out.substr(at));
  return lines;
}

std::optional<ReportAddresses> parseFailureReport(const std::string& out, const std::string& kindLine) {
  const std::string prefix = "An unhandled exception occurred at 0x";
  const std::vector<std::string> lines = reportLines(out);
  if (lines.size() != 5 || lines[4] != "" || lines[0].rfind(prefix, 0) != 0 || lines[0].size() != prefix.size() + 10 ||
      lines[0].substr(prefix.size() + 8) != " :" || lines[2].size() != 12 || lines[2].rfind("  0x", 0) != 0 ||
      lines[3].size() != 12 || lines[3].rfind("  0x", 0) != 0) {
    ADD_FAILURE() << "not a five-line failure report:\n" << out;
    return std::nullopt;
  }
  ReportAddresses addresses{lines[0].substr(prefix.size(), 8), lines[3].substr(4)};
  EXPECT_TRUE(isHex8(addresses.failure)) << lines[0];
  EXPECT_TRUE(isHex8(addresses.caller)) << lines[3];
  EXPECT_EQ(lines[1], kindLine);
  EXPECT_EQ(lines[2].substr(4), addresses.failure) << "lines 1 and 3 carry the same address";
  return addresses;
}

std::optional<ReportAddresses> parsePlainErrorReport(const std::string& out, int code) {
  const std::string prefix = "Runtime error " + std::to_string(code) + " at 0x";
  const std::vector<std::string> lines = reportLines(out);
  if (lines.size() != 4 || lines[3] != "" || lines[0].rfind(prefix, 0) != 0 ||
      !isHex8(lines[0].substr(prefix.size())) || !isTraceLine(lines[1]) || !isTraceLine(lines[2])) {
    ADD_FAILURE() << "not a plain error report of code " << code << ":\n" << out;
    return std::nullopt;
  }
  ReportAddresses addresses{lines[0].substr(prefix.size()), lines[2].substr(4)};
  EXPECT_EQ(lines[1].substr(4), addresses.failure) << "lines 1 and 2 carry the same address";
  return addresses;
}

std::uint64_t addressValue(const std::string& hexDigits) { return std::stoull(hexDigits, nullptr, 16); }

std::optional<DescribedSite> describedSite(CheckSite site) {
  for (const std::vector<std::string>& fields : describedLines(KELB_BINARY, "site"))
    if (fields.size() == 4 && fields[0] == site.call && fields[1] == std::to_string(site.ordinal))
      return DescribedSite{std::stoull(fields[2], nullptr, 16), fields[3]};
  return std::nullopt;
}

::testing::AssertionResult isCheckSiteAddress(std::uint64_t address, CheckSite site) {
  const std::optional<DescribedSite> described = describedSite(site);
  if (!described)
    return ::testing::AssertionFailure() << KELB_BINARY << "'s description names no " << site.call << " #"
                                         << site.ordinal;
  if (address == described->address) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << site.call << " #" << site.ordinal << " at " << described->line << " reports "
                                       << std::hex << described->address << ", not " << address;
}

void expectFailureReport(const std::string& out, const std::string& kindLine, CheckSite site) {
  const std::optional<ReportAddresses> addresses = parseFailureReport(out, kindLine);
  if (!addresses) return;
  const std::uint64_t failure = addressValue(addresses->failure);
  const std::uint64_t caller = addressValue(addresses->caller);
  // Looked up once: the binary does not change while the tests run.
  static const auto driver = symbolOf(KELB_BINARY, "_ZN4kelb9runDriverEv");
  static const auto entry = symbolOf(KELB_BINARY, "enterWithNullFrameLink");
  // ASSERT_TRUE returns from the function on failure, so the dereferences below are reached only
  // when both lookups succeeded.
  ASSERT_TRUE(driver && entry) << "symbols missing from " << KELB_BINARY;
  EXPECT_TRUE(driver->contains(failure)) << addresses->failure << " lies outside kelb::runDriver";
  EXPECT_TRUE(entry->contains(caller)) << addresses->caller << " lies outside enterWithNullFrameLink";
  EXPECT_TRUE(isCheckSiteAddress(failure, site));
}

}  // namespace kelb::test
