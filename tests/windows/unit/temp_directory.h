// A fresh directory for one Windows unit test, removed with everything in it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kelb::test {

class TempDirectory {
 public:
  TempDirectory() {
    // Tests run in parallel processes: a name another test has just taken,
    // or is just removing, is simply skipped.
    for (int i = 0;; ++i) {
      if (i == 10000) throw std::runtime_error("no temporary directory could be made");
      path_ = std::filesystem::temp_directory_path() / ("kelb-unit-" + std::to_string(i));
      std::error_code taken;
      if (std::filesystem::create_directory(path_, taken)) break;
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
