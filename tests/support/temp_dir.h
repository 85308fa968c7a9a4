// A fresh directory per test, removed with everything in it afterwards, and
// whole-file helpers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelb::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The file's bytes, or nothing when it does not exist.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace kelb::test
