// Reading a tree of sources and documents for the rules tests: the tree
// itself (KELB_SOURCE_DIR) or one a test plants in a scratch folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// Whether c may be part of a word as grep -w counts words.
inline bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace kelb::test
