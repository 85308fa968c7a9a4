// The check sites of kelb.exe, from the description the build wrote of it
// (data\kelb.exe.symbols): where the tests run there are no binutils.
#include <fstream>
#include <sstream>

#include "support/failure_report.h"
#include "support/kit.h"

namespace kelb::test {

std::optional<std::uint64_t> checkSiteAddress(CheckSite site) {
  std::ifstream description(kitPath("data/kelb.exe.symbols"));
  for (std::string line; std::getline(description, line);) {
    std::istringstream fields(line);
    std::string kind, call, address;
    int ordinal = -1;
    if (fields >> kind >> call >> ordinal >> address && kind == "site" && call == site.call && ordinal == site.ordinal)
      return std::stoull(address, nullptr, 16);
  }
  return std::nullopt;
}

::testing::AssertionResult isCheckSiteAddress(std::uint64_t address, CheckSite site) {
  const std::optional<std::uint64_t> expected = checkSiteAddress(site);
  if (!expected)
    return ::testing::AssertionFailure() << "kelb.exe's description names no " << site.call << " #" << site.ordinal;
  if (address == *expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << site.call << " #" << site.ordinal << " reports " << std::hex << *expected
                                       << ", not " << address;
}

}  // namespace kelb::test
