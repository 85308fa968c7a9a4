// A fresh directory for one Windows unit test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace kelb::test {

class TempDirectory {
 public:
  TempDirectory() {
    for (int i = 0;; ++i) {
      path_ = std::filesystem::temp_directory_path() / ("kelb-unit-" + std::to_string(i));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kelb::test
