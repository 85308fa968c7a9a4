// The integer reader over FIFOs, whose fills are put together from short
// reads while a writer delivers the bytes in pieces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "textio/integer_reader.h"
#include "unit/channel_fixture.h"
#include "unit/injected_calls.h"
#include "unit/reading_script.h"

namespace kelb::test {
namespace {

// Delivers bytes through a FIFO in small pieces, so that a buffer fill is
// put together from many short reads, and closes it at the end.
class FifoWriter {
 public:
  FifoWriter(std::string fifoPath, std::string bytes, std::size_t piece)
      : path_(std::move(fifoPath)), thread_([this, bytes = std::move(bytes), piece] { deliver(bytes, piece); }) {}

  ~FifoWriter() {
    // Lets a writer go that still waits for a reader (the test failed before
    // opening): its bytes then go into this end.
    const int unblock = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (unblock >= 0) ::close(unblock);
  }

 private:
  void deliver(const std::string& bytes, std::size_t piece) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      if (::write(fd, bytes.data() + at, std::min(piece, bytes.size() - at)) < 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ::close(fd);
  }

  std::string path_;
  std::thread thread_;
};

// The table's scripts again, with each fill put together from short reads.
class ReadingAFifo : public ChannelTest, public ::testing::WithParamInterface<PiecesCase> {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_P(ReadingAFifo, GivesTheValuesAndCodesOfTheScript) {
  const auto& [streamCase, piece] = GetParam();
  const std::string fifo = path("kelb.in");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoWriter writer(fifo, streamCase.bytes, piece);
  assignName(channel, fifo);
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  runSteps(channel, streamCase);
  // Drain what the script left, so the writer is never cut off.
  while (ioResult() == 0) readInteger(channel);
}

INSTANTIATE_TEST_SUITE_P(InPieces, ReadingAFifo,
                         ::testing::Combine(::testing::ValuesIn(streamCases()), ::testing::Values(1u, 7u)),
                         piecesCaseName);

using IntegerReader = ChannelTest;

TEST_F(IntegerReader, RefillsFromAPipeGatherPiecesIntoAWholeBuffer) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string fifo = path("kelb.in");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoWriter writer(fifo, "1" + spaces(297) + "2 ", 7);
  assignName(channel, fifo);
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(readInteger(channel), 1);
  EXPECT_EQ(channel.bufferEnd, 256) << "the first fill waits for 256 bytes";
  EXPECT_EQ(readInteger(channel), 2);
  EXPECT_EQ(channel.bufferEnd, 44) << "the second fill ends where the writer has gone";
  EXPECT_EQ(readInteger(channel), 0);
  EXPECT_EQ(ioResult(), 0) << "a separator was left at the end";
}

// A terminal's fill is what one read gives, so it can end inside a token;
// the bytes past it are still those of a longer line before. The reads are
// cut where the case says: the line with its lone CR (whose skip refills to
// look for an LF), then the token's first digits, then the rest.
TEST_F(IntegerReader, TokenCutByATerminalReadIsOneNumber) {
  const struct {
    const char* what;
    std::string before;  // the longer line, its lone CR last
    std::string token;
    std::size_t cut;
  } cases[] = {
      {"three digits, then two", "777 8\r", "12345", 3},
      {"four digits, then one", "7777 88 9\r", "12345", 4},
      {"nine digits, then one", "777777777 8 9\r", "1234567890", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int master = -1, slave = -1;
    struct termios raw {};
    ::cfmakeraw(&raw);
    ASSERT_EQ(::openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    const std::string bytes = c.before + c.token + "\n";
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    assignName(channel, ::ttyname(slave));
    openRead(channel);
    ASSERT_EQ(ioResult(), 0);
    {
      const InjectedCalls<calls::read> reads({{1, shortTo(c.before.size())}, {2, shortTo(c.cut)}});
      // The line's values, up to its CR.
      for (int value = 0; value < 3 && (channel.bufferEnd == 0 || channel.bufferPos < channel.bufferEnd - 1); ++value)
        readInteger(channel);
      ASSERT_EQ(ioResult(), 0);
      skipLine(channel);
      ASSERT_EQ(channel.bufferEnd, static_cast<std::int32_t>(c.cut)) << "the skip's refill takes the token's start";
      EXPECT_EQ(readInteger(channel), std::stoi(c.token));
      EXPECT_EQ(ioResult(), 0);
    }
    closeChannel(channel);
    clearIoResult();
    ::close(slave);
    ::close(master);
  }
}

}  // namespace
}  // namespace kelb::test
