#include <fstream>
#include <sstream>

#include "support/kit.h"
#include "support/symbols.h"

namespace kelb::test {

std::string linkerName(const std::string& name) { return std::string(KELB_SYMBOL_PREFIX) + name; }

// Read from the description the build wrote of the image (data\<file
// name>.symbols), which names every symbol the tests ask for.
std::optional<Symbol> symbolOf(const std::string& binary, const std::string& name) {
  const std::string file = binary.substr(binary.find_last_of("\\/") + 1);
  std::ifstream description(kitPath("data/" + file + ".symbols"));
  for (std::string line; std::getline(description, line);) {
    std::istringstream fields(line);
    std::string kind, symbol, start, size;
    if (fields >> kind >> symbol >> start >> size && kind == "symbol" && symbol == name)
      return Symbol{std::stoull(start, nullptr, 16), std::stoull(size, nullptr, 16)};
  }
  return std::nullopt;
}

}  // namespace kelb::test
