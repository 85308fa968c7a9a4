// A fixture for tests that drive a TextChannel in this process: a temp dir,
// the process-wide codes cleared before and after each case, the standard
// handles captured, and the channel closed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/file_services.h"
#include "platform/windows_errors.h"
#include "support/temp_dir.h"
#include "textio/io_result.h"
#include "textio/standard_channels.h"
#include "textio/text_channel.h"

namespace kelb::test {

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    openStandardChannels();  // captures the standard handles, clears both codes
    ASSERT_EQ(ioResult(), 0);
  }

  void TearDown() override {
    clearIoResult();
    if (channel.mode == ChannelMode::Input || channel.mode == ChannelMode::Output) closeChannel(channel);
    clearIoResult();
    setLastOsError(0);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Binds the channel to a file of the temp dir holding these bytes and opens
  // it for reading.
  void openInput(const std::string& bytes, const std::string& name = "kelb.in") {
    writeFile(dir / name, bytes);
    assignName(channel, path(name));
    openRead(channel);
    ASSERT_EQ(ioResult(), 0);
    ASSERT_EQ(channel.mode, ChannelMode::Input);
  }

  void openOutput(const std::string& name = "kelb.out") {
    assignName(channel, path(name));
    openWrite(channel);
    ASSERT_EQ(ioResult(), 0);
    ASSERT_EQ(channel.mode, ChannelMode::Output);
  }

  TempDir dir;
  TextChannel channel;
};

// Whether a second opener that asks for the file unshared, as another kelb
// would, is refused while the channel holds it.
inline bool lockedElsewhere(const std::string& file) {
  const platform::Handle other =
      platform::CreateFileA(file.c_str(), platform::file_access::READ, 0, false,
                            platform::file_disposition::EXISTING_ONLY, platform::file_attribute::NORMAL);
  if (other == platform::handle_value::INVALID)
    return platform::GetLastError() == platform::windows_error::SHARING_VIOLATION;
  platform::CloseHandle(other);
  return false;
}

// Whether the handle still refers to an open file.
inline bool handleOpen(platform::Handle handle) {
  return platform::GetFileType(handle) != platform::file_type::UNKNOWN;
}

}  // namespace kelb::test
