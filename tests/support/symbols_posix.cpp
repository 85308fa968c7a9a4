#include "support/symbols.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

namespace kelb::test {
namespace {

struct Entry {
  std::uint64_t start;
  std::uint64_t size;  // 0 when the symbol table keeps none
  std::string name;
};

std::vector<std::vector<std::string>> toolLines(const std::string& tool, const std::string& options,
                                                const std::string& binary) {
  const std::string command = std::string(KELB_BINUTILS_PREFIX) + tool + " " + options + " '" + binary + "'";
  std::vector<std::vector<std::string>> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    lines.push_back(fields);
  }
  ::pclose(pipe);
  return lines;
}

// The names that a COFF symbol table marks as functions (type 0x20), from
// objdump's "[n](sec s)(fl f)(ty 20)(scl c) (nx x) value name".
std::set<std::string> coffFunctions(const std::string& binary) {
  std::set<std::string> names;
  for (const auto& fields : toolLines("objdump", "-t", binary)) {
    const auto type = std::find(fields.begin(), fields.end(), "20)(scl");
    if (type != fields.end() && type != fields.begin() && (type - 1)->ends_with("(ty")) names.insert(fields.back());
  }
  return names;
}

// nm's "address [size] type name", sorted by address.
std::vector<Entry> definedSymbols(const std::string& binary) {
  std::vector<Entry> entries;
  for (const auto& fields : toolLines("nm", "-n -S --defined-only", binary)) {
    if (fields.size() == 4)
      entries.push_back({std::stoull(fields[0], nullptr, 16), std::stoull(fields[1], nullptr, 16), fields[3]});
    if (fields.size() == 3) entries.push_back({std::stoull(fields[0], nullptr, 16), 0, fields[2]});
  }
  return entries;
}

}  // namespace

std::string linkerName(const std::string& name) { return std::string(KELB_SYMBOL_PREFIX) + name; }

std::optional<Symbol> symbolOf(const std::string& binary, const std::string& name) {
  const std::vector<Entry> entries = definedSymbols(binary);
  const std::string wanted = linkerName(name);
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == wanted; });
  if (found == entries.end()) return std::nullopt;
  if (found->size != 0) return Symbol{found->start, found->size};
  // A PE symbol table keeps no sizes: a function ends where the next one
  // begins (labels inside it do not end it).
  const std::set<std::string> functions = coffFunctions(binary);
  const auto next = std::find_if(found, entries.end(), [&](const Entry& e) {
    return e.start > found->start && (functions.count(e.name) != 0 || functions.count(found->name) == 0);
  });
  if (next == entries.end()) return std::nullopt;
  return Symbol{found->start, next->start - found->start};
}

}  // namespace kelb::test
