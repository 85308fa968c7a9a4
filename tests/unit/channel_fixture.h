// A fixture for tests that drive a TextChannel in this process: a temp dir,
// the process-wide codes cleared before and after each case, the standard
// handles captured, and the channel closed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <string>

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

// Write calls and bytes written by the calling thread so far, as the kernel
// counts them; nothing else in a test body writes in between.
struct WriteCounters {
  long calls = -1;
  long bytes = -1;
};

inline WriteCounters threadWriteCounters() {
  WriteCounters counters;
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") counters.calls = value;
    if (key == "wchar:") counters.bytes = value;
  }
  return counters;
}

// Read calls made by the calling thread so far, as the kernel counts them
// (the reads of this question among them).
inline long threadReadCalls() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

// Whether another open file description could take the exclusive lock that a
// file opened without sharing holds.
inline bool lockedElsewhere(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

// Whether the descriptor is still open in this process.
inline bool descriptorOpen(platform::Handle handle) { return ::fcntl(static_cast<int>(handle), F_GETFD) != -1; }

}  // namespace kelb::test
