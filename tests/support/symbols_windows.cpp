#include "support/kit.h"
#include "support/symbols.h"

namespace kelb::test {

std::string descriptionPath(const std::string& binary) {
  return kitPath("data/" + binary.substr(binary.find_last_of("\\/") + 1) + ".symbols");
}

}  // namespace kelb::test
