// The writer over POSIX descriptors: the write calls the kernel counts, a
// terminal, a full device, and write calls scripted to fail or come back short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "unit/process_io_posix.h"
#include "unit/text_writer_fixture.h"
#include "unit/injected_calls.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

TEST_F(TextWriter, OutputReachesTheFileInOneWriteAtClose) {
  openOutput();
  const WriteCounters before = threadWriteCounters();
  ASSERT_GE(before.calls, 0) << "no write accounting in /proc/thread-self/io";
  writeInteger(channel, 3, 0);
  writeLineEnd(channel);
  writeInteger(channel, 12, 0);
  writeLineEnd(channel);
  const WriteCounters beforeClose = threadWriteCounters();
  EXPECT_EQ(beforeClose.calls, before.calls) << "nothing reaches the OS before the close";
  EXPECT_EQ(written(), 0u);
  closeChannel(channel);
  const WriteCounters after = threadWriteCounters();
  EXPECT_EQ(after.calls - beforeClose.calls, 1);
  EXPECT_EQ(after.bytes - beforeClose.bytes, 7) << "all of \"3\\r\\n12\\r\\n\" at once";
  EXPECT_EQ(readFile(dir / "kelb.out"), "3\r\n12\r\n");
}

TEST_F(TextWriter, CloseWithNothingPendingStillWritesOnce) {
  openOutput();
  const WriteCounters before = threadWriteCounters();
  closeChannel(channel);
  const WriteCounters after = threadWriteCounters();
  EXPECT_EQ(after.calls - before.calls, 1);
  EXPECT_EQ(after.bytes - before.bytes, 0);
  EXPECT_EQ(ioResult(), 0);
}

TEST_F(TextWriter, TerminalGetsEachLineAtItsLineEnd) {
  int master = -1;
  int slave = -1;
  struct termios raw {};
  ::cfmakeraw(&raw);
  ASSERT_EQ(::openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  const std::string terminal = ::ttyname(slave);
  assignName(channel, terminal);
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_TRUE(channel.flushEachLine);
  const platform::Handle device = channel.handle;

  const auto waiting = [master](int timeoutMs) {
    struct pollfd fd {master, POLLIN, 0};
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

// The flush loop against the write system call, made to come back short, be
// interrupted or fail at one exact call.
class FlushedWrites : public TextWriter {
 protected:
  void writeTwoLines() {
    writeInteger(channel, 3, 0);
    writeLineEnd(channel);
    writeInteger(channel, 12, 0);
    writeLineEnd(channel);
  }
};

TEST_F(FlushedWrites, TheCloseMakesExactlyOneWriteEvenWithNothingPending) {
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "bytes pending" : "nothing pending");
    openOutput();
    InjectedCalls<&SystemCalls::write> write;
    if (pending) writeTwoLines();
    EXPECT_EQ(write.calls(), 0) << "nothing reaches the OS before the close";
    EXPECT_EQ(closeAndRead(), pending ? "3\r\n12\r\n" : "");
    EXPECT_EQ(write.calls(), 1);
  }
}

TEST_F(FlushedWrites, ShortAndInterruptedWritesGoOnUntilEveryByteIsOut) {
  openOutput();
  writeTwoLines();
  InjectedCalls<&SystemCalls::write> write({{1, shortTo(3)}, {2, failWith(EINTR)}, {3, shortTo(1)}});
  EXPECT_EQ(closeAndRead(), "3\r\n12\r\n");
  EXPECT_EQ(write.calls(), 4) << "3 bytes, an interruption, 1 byte, then the last 3";
}

TEST_F(FlushedWrites, LostBytesGive101WhateverTheWriteSaid) {
  const struct {
    const char* what;
    std::map<int, Outcome> outcomes;
    std::string reached;  // what is in the file afterwards
  } rows[] = {
      {"no room", {{1, failWith(ENOSPC)}}, ""},
      {"device fault", {{1, failWith(EIO)}}, ""},
      {"reader gone", {{1, failWith(EPIPE)}}, ""},
      {"bad handle", {{1, failWith(EBADF)}}, ""},
      {"no progress", {{1, shortTo(0)}}, ""},
      {"room for a part", {{1, shortTo(3)}, {2, failWith(ENOSPC)}}, "3\r\n"},
      {"a part, then no progress", {{1, shortTo(3)}, {2, shortTo(0)}}, "3\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    openOutput();
    writeTwoLines();
    {
      InjectedCalls<&SystemCalls::write> write(row.outcomes);
      closeChannel(channel);
    }
    EXPECT_EQ(ioResult(), run_error::DISK_FULL);
    EXPECT_EQ(channel.mode, ChannelMode::Closed);
    EXPECT_EQ(channel.bufferPos, 0);
    EXPECT_EQ(readFile(dir / "kelb.out"), row.reached);
    clearIoResult();
  }
}

TEST_F(FlushedWrites, WithNothingPendingTheWritesOwnErrorStands) {
  const std::pair<int, std::uint16_t> rows[] = {{ENOSPC, 112}, {EIO, 160}, {EPIPE, 232}, {EBADF, run_error::INVALID_FILE_HANDLE}};
  for (const auto& [error, code] : rows) {
    openOutput();
    {
      InjectedCalls<&SystemCalls::write> write({{1, failWith(error)}});
      closeChannel(channel);
    }
    EXPECT_EQ(ioResult(), code) << error;
    EXPECT_EQ(channel.mode, ChannelMode::Closed) << error;
    clearIoResult();
  }
}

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
  writeText(channel, std::string(300, 'x'), 0);
  EXPECT_EQ(ioResult(), run_error::DISK_FULL);
  EXPECT_EQ(channel.bufferPos, 44) << "the rest went into the emptied buffer";
  writeInteger(channel, 5, 0);
  EXPECT_EQ(channel.bufferPos, 44) << "and the next write does nothing";
}

TEST_F(FullDevice, LineEndFlushesEvenAfterItsAppendFailed) {
  writeText(channel, std::string(255, 'x'), 0);
  ASSERT_EQ(ioResult(), 0);
  const WriteCounters before = threadWriteCounters();
  writeLineEnd(channel);
  const WriteCounters after = threadWriteCounters();
  EXPECT_EQ(ioResult(), run_error::DISK_FULL);
  EXPECT_EQ(after.calls - before.calls, 2) << "the flush for room, then the flush of the line";
  EXPECT_EQ(channel.bufferPos, 0);
}

}  // namespace
}  // namespace kelb::test
