// Files "in" and "out" in a temp dir, opened through the platform layer as the
// text channel opens them (share mode 0).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/file_services.h"
#include "support/temp_dir.h"

namespace kelb::test {

// Public, for the cases' rows to reach.
class FileServices : public ::testing::Test {
 public:
  platform::Handle create(const std::string& name, platform::DWORD access, platform::DWORD disposition) {
    return platform::CreateFileA((dir / name).string().c_str(), access, 0, true, disposition,
                                 platform::file_attribute::NORMAL);
  }
  platform::Handle openForReading() {
    return create("in", platform::file_access::READ, platform::file_disposition::EXISTING_ONLY);
  }
  platform::Handle createForWriting() {
    return create("out", platform::file_access::WRITE, platform::file_disposition::CREATE_OR_TRUNCATE);
  }

  void SetUp() override {
    writeFile(dir / "in", "1 2");
    writeFile(dir / "out", "older output");
  }

  TempDir dir;
};

}  // namespace kelb::test
