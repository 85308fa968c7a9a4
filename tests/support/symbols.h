// Where a function lies in a built binary, read from its symbol table with
// the toolchain's nm, so that a test can tell which routine a reported
// address belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#ifndef KELB_BINUTILS_PREFIX
#define KELB_BINUTILS_PREFIX ""
#endif
#ifndef KELB_SYMBOL_PREFIX
#define KELB_SYMBOL_PREFIX ""
#endif

namespace kelb::test {

struct Symbol {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  bool contains(std::uint64_t address) const { return address >= start && address < start + size; }
};

// The binary's own name for a (mangled) symbol: 32-bit Windows puts an
// underscore before every C and C++ name.
std::string linkerName(const std::string& name);

// The defined symbol of that (mangled) name, or nothing.
std::optional<Symbol> symbolOf(const std::string& binary, const std::string& name);

}  // namespace kelb::test
