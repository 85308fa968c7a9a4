// What the build wrote of a built image (cmake/ImageDescription.cmake says
// how, and in which form): where some of its functions and its code lie,
// and for kelb the check sites of its driver. The tests read that, as the
// manual page does, rather than the image itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#ifndef KELB_BINUTILS_PREFIX
#define KELB_BINUTILS_PREFIX ""
#endif

namespace kelb::test {

struct Symbol {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  bool contains(std::uint64_t address) const { return address >= start && address < start + size; }
};

// Where the description of the binary (a path) lies: beside the test kit's
// programs, or where the Linux build wrote it.
std::string descriptionPath(const std::string& binary);

// The fields after the kind of every line of that kind in the binary's
// description ("site", "symbol", ...).
std::vector<std::vector<std::string>> describedLines(const std::string& binary, const std::string& kind);

// The function or label of that (mangled) name, or nothing.
std::optional<Symbol> symbolOf(const std::string& binary, const std::string& name);

// The section of that name (".text"), or nothing.
std::optional<Symbol> sectionOf(const std::string& binary, const std::string& name);

}  // namespace kelb::test
