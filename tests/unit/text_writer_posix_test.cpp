// The writer over POSIX descriptors: a terminal, and a full device, whose
// write calls the kernel counts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "unit/process_io_posix.h"
#include "unit/text_writer_fixture.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

// Checks when the writer's bytes leave the buffer on two character devices: a pseudo-terminal,
// where the other end sees what arrived, and /dev/full, where each flush fails. closeChannel
// leaves such a device open, so the tests save the channel's handle and close it themselves.
TEST_F(TextWriter, TerminalGetsEachLineAtItsLineEnd) {
  int master = -1;
  int slave = -1;
  // Raw settings keep the terminal from translating output, so the CR LF reaches the master end
  // byte for byte.
  struct termios raw {};
  ::cfmakeraw(&raw);
  ASSERT_EQ(::openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  // The channel opens the terminal by name and gets a descriptor of its own, which makes three to
  // close at the end.
  const std::string terminal = ::ttyname(slave);
  assignName(channel, terminal);
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_TRUE(channel.flushEachLine);
  const platform::Handle device = channel.handle;

  // A timeout of 0 only looks, without waiting for bytes to arrive.
  const auto waiting = [master](int timeoutMs) {
    struct pollfd fd = {master, POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) == 1;
  };
  writeInteger(channel, 5, 0);
  EXPECT_FALSE(waiting(0)) << "the number alone stays pending";
  writeLineEnd(channel);
  EXPECT_EQ(channel.bufferPos, 0);
  ASSERT_TRUE(waiting(1000));
  char got[8] = {};
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(::read(master, got, sizeof got))), "5\r\n");

  closeChannel(channel);
  EXPECT_TRUE(descriptorOpen(device)) << "a terminal is never closed";
  for (const int fd : {static_cast<int>(device), master, slave}) ::close(fd);
}

// /dev/full opens normally and refuses writes for lack of space, so failures come from the kernel
// without injection.
class FullDevice : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    assignName(channel, "/dev/full");
    openWrite(channel);
    ASSERT_EQ(ioResult(), 0);
    device = channel.handle;
  }
  void TearDown() override {
    ChannelTest::TearDown();
    ::close(static_cast<int>(device));
  }
  platform::Handle device = -1;
};

TEST_F(FullDevice, FailedFlushInsideAnAppendDropsTheBufferAndGoesOn) {
  // 256 bytes fill the buffer, the flush fails and drops them, and the remaining 300 - 256 = 44
  // are appended.
  writeText(channel, std::string(300, 'x'), 0);
  EXPECT_EQ(ioResult(), run_error::DISK_FULL);
  EXPECT_EQ(channel.bufferPos, 44) << "the rest went into the emptied buffer";
  writeInteger(channel, 5, 0);
  EXPECT_EQ(channel.bufferPos, 44) << "and the next write does nothing";
}

TEST_F(FullDevice, LineEndFlushesEvenAfterItsAppendFailed) {
  // Leaves room for one byte, so the two of the line end cannot fit without a flush.
  writeText(channel, std::string(255, 'x'), 0);
  ASSERT_EQ(ioResult(), 0);
  // Taken just before the line end, so the difference counts only its writes.
  const WriteCounters before = threadWriteCounters();
  writeLineEnd(channel);
  const WriteCounters after = threadWriteCounters();
  EXPECT_EQ(ioResult(), run_error::DISK_FULL);
  EXPECT_EQ(after.calls - before.calls, 2) << "the flush for room, then the flush of the line";
  EXPECT_EQ(channel.bufferPos, 0);
}

}  // namespace
}  // namespace kelb::test
