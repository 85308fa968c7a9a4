/*
 * Makes a uniquely named directory that lives as long as its TempDir object, and reads and writes
 * whole files as raw bytes.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kelb::test {

// Only the standard library: the unit tests of kelb.exe use it too.
TempDir::TempDir() {
  std::random_device seed;
  std::mt19937 names(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("kelb-test-" + std::to_string(names()));
    std::error_code error;
    // False also means that the name already exists, so a directory is adopted, and later deleted,
    // only if this object created it.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a directory in " + base.string());
}

// Errors go into a code because a destructor must not throw. Each directory gets its bits back
// before the iterator enters it, and symlinks are skipped since changing them would alter their
// targets.
TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make files read-only or directories unwritable; give the bits back
  // so that everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    if (!it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file sets only the stream's fail bit here, so the result is still an empty string,
  // distinct from nullopt.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace kelb::test
