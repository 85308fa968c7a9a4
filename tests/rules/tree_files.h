// Reading a tree of sources and documents for the rules tests: the tree
// itself (KELB_SOURCE_DIR) or one a test plants in a scratch folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kelb::test {

// The files below root/folder with one of the extensions, as paths relative
// to root with '/' between parts, sorted.
inline std::vector<std::string> treeFiles(const std::filesystem::path& root, const std::string& folder,
                                          const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    if (std::find(extensions.begin(), extensions.end(), entry.path().extension().string()) == extensions.end())
      continue;
    files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The file's lines, without their line ends.
inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Writes a file of a planted tree, making its folders.
inline void plant(const std::filesystem::path& root, const std::string& file, const std::string& text) {
  std::filesystem::create_directories((root / file).parent_path());
  writeFile(root / file, text);
}

// The lines, one to a line, for a failure message.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Whether c may be part of a word as grep -w counts words.
inline bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

struct Include {
  bool quoted;         // "header" rather than <header>
  std::string header;  // as written between the quotes or brackets
};

// The include that a line of C++ or assembly makes, if it makes one.
inline std::optional<Include> includeOf(const std::string& line) {
  const auto skipBlanks = [&](std::size_t at) { return line.find_first_not_of(" \t", at); };
  std::size_t at = skipBlanks(0);
  if (at == std::string::npos || line[at] != '#') return std::nullopt;
  at = skipBlanks(at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
  at = skipBlanks(at + 7);
  if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return std::nullopt;
  const std::size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
  if (end == std::string::npos) return std::nullopt;
  return Include{line[at] == '"', line.substr(at + 1, end - at - 1)};
}

}  // namespace kelb::test
