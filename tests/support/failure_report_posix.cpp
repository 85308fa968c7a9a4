// The check sites in the driver's source, read where the test runs.
#include <fstream>

#include "support/failure_report.h"

namespace kelb::test {

std::string sourceLineOf(CheckSite site) {
  std::ifstream source(std::string(KELB_SOURCE_DIR) + "/src/driver/driver.cpp");
  EXPECT_TRUE(source.good());
  int seen = 0;
  int number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    const std::size_t code = line.find_first_not_of(' ');
    if (code == std::string::npos || line.compare(code, 2, "//") == 0) continue;
    // The && counts only lines that hold the call, so ordinal 2 picks the third such line; two
    // calls on one line count once. Lines that begin with // were skipped above, so a mention
    // there does not shift the ordinals, though they still count towards the line number.
    if (line.find(std::string(site.call) + "(") != std::string::npos && seen++ == site.ordinal)
      return "driver.cpp:" + std::to_string(number);
  }
  ADD_FAILURE() << "driver.cpp has no call " << site.ordinal << " of " << site.call;
  return {};
}

}  // namespace kelb::test
