/*
 * Runs nm on a binary and returns the start and size listed for one exact symbol name.
 */
#include "support/symbols.h"

#include <cstdio>
#include <sstream>

namespace kelb::test {

std::optional<Symbol> symbolOf(const std::string& binary, const std::string& name) {
  const std::string command = "nm -S --defined-only '" + binary + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::optional<Symbol> found;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string start, size, type, symbol;
    // A line without a size has only three fields and is passed over; among several matches the
    // last one wins.
    if (fields >> start >> size >> type >> symbol && symbol == name)
      found = Symbol{std::stoull(start, nullptr, 16), std::stoull(size, nullptr, 16)};
  }
  ::pclose(pipe);
  return found;
}

}  // namespace kelb::test
