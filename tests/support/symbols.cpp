#include "support/symbols.h"

#include <fstream>
#include <sstream>

namespace kelb::test {
namespace {

// A "symbol" or "section" line: name, start, size.
std::optional<Symbol> extentOf(const std::string& binary, const std::string& kind, const std::string& name) {
  for (const std::vector<std::string>& fields : describedLines(binary, kind))
    if (fields.size() == 3 && fields[0] == name)
      return Symbol{std::stoull(fields[1], nullptr, 16), std::stoull(fields[2], nullptr, 16)};
  return std::nullopt;
}

}  // namespace

std::vector<std::vector<std::string>> describedLines(const std::string& binary, const std::string& kind) {
  std::ifstream description(descriptionPath(binary));
  std::vector<std::vector<std::string>> found;
  for (std::string line; std::getline(description, line);) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first != kind) continue;
    std::vector<std::string> fields;
    for (std::string field; words >> field;) fields.push_back(field);
    found.push_back(fields);
  }
  return found;
}

std::optional<Symbol> symbolOf(const std::string& binary, const std::string& name) {
  return extentOf(binary, "symbol", name);
}

std::optional<Symbol> sectionOf(const std::string& binary, const std::string& name) {
  return extentOf(binary, "section", name);
}

}  // namespace kelb::test
