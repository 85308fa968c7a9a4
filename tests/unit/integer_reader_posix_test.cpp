#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "textio/integer_reader.h"
#include "textio/text_writer.h"
#include "unit/channel_fixture.h"

namespace kelb::test {
namespace {

// One call of the script: a read with the value it must give, or a line
// skip, and the code it must leave. A code is cleared after its step, as the
// driver's check would.
struct Step {
  enum Kind { Read, Skip } kind;
  std::int32_t value = 0;
  std::uint16_t code = 0;
};

Step read(std::int32_t value, std::uint16_t code = 0) { return {Step::Read, value, code}; }
Step skip() { return {Step::Skip, 0, 0}; }
Step endOfData() { return read(0, run_error::INVALID_INPUT); }

struct StreamCase {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

void PrintTo(const StreamCase& streamCase, std::ostream* out) { *out << streamCase.name; }

std::string spaces(std::size_t n) { return std::string(n, ' '); }
std::string zeros(std::size_t n) { return std::string(n, '0'); }

const std::vector<StreamCase>& streamCases() {
  static const std::vector<StreamCase> cases = {
      {"TextAfterAValueIsDiscardedBySkipLine", "3 10\n5 x\r\n7\n",
       {read(3), read(10), skip(), read(5), skip(), read(7), read(0), endOfData()}},
      {"LineEndsBetweenTokensAreSeparators", "3\n\n10\n", {read(3), read(10)}},
      {"LoneCrEndsTheLine", "1\r2\n", {read(1), skip(), read(2)}},
      {"LoneCrAtTheEndOfTheData", "1\r", {read(1), skip(), endOfData()}},
      {"CrCrLfIsTwoLineEnds", "1\r\r\n2\n3", {read(1), skip(), skip(), read(2), skip(), read(3)}},
      {"CrLfSplitAcrossBufferFills", "7" + spaces(254) + "\r\n" + "9\n5\n", {read(7), skip(), skip(), read(5)}},
      {"CrAtTheEndOfAFillBeforeATokenByte", "7" + spaces(254) + "\r" + "9\n", {read(7), skip(), read(9)}},
      {"TokenSplitAcrossBufferFills", spaces(254) + "12345\n", {read(12345), skip(), endOfData()}},
      {"LongLineSkippedAcrossFills", std::string(300, 'x') + "\n6", {skip(), read(6)}},
      {"LastByteIsATokenByte", "5", {read(5), endOfData()}},
      {"SeparatorsAtTheEndReadAsZero", "5 \n", {read(5), read(0), endOfData()}},
      {"ExactlyOneFullBuffer", spaces(255) + "5", {read(5), endOfData()}},
      {"TokenStopsAt255Bytes", zeros(300) + "5 7", {read(0), read(5), read(7)}},
      {"SeparatorAfterA255ByteTokenIsLeft", zeros(255) + "\n9\n", {read(0), skip(), read(9)}},
      {"SkipLineStopsAtTheEndOfTheData", "1 abc", {read(1), skip(), endOfData()}},
      {"EmptyData", "", {skip(), endOfData()}},
      {"MalformedTokenIsConsumedItsSeparatorIsNot", "ab\n7\n", {read(0, run_error::INVALID_INPUT), skip(), read(7)}},
      {"OutOfRangeTokenReadsAsZero", "99999999999 4", {read(0, run_error::INVALID_INPUT), read(4)}},
      {"CtrlZAndNulAreData", std::string("5 \x1A\n\0\n8", 7), {read(5), skip(), skip(), read(8)}},
      {"CtrlZAndNulAreTokenBytes", std::string("\x1A 12\x1A 4\0 6", 10),
       {read(0, run_error::INVALID_INPUT), read(0, run_error::INVALID_INPUT), read(0, run_error::INVALID_INPUT), read(6)}},
      {"OnlyFourSeparators", "\t-4\t+6 \r\n1\x0B" "2 \x0C", {read(-4), read(6), read(0, run_error::INVALID_INPUT), read(0, run_error::INVALID_INPUT)}},
  };
  return cases;
}

void runSteps(TextChannel& channel, const StreamCase& streamCase) {
  for (std::size_t i = 0; i < streamCase.steps.size(); ++i) {
    const Step& step = streamCase.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    if (step.kind == Step::Read) {
      EXPECT_EQ(readInteger(channel), step.value);
    } else {
      skipLine(channel);
    }
    EXPECT_EQ(ioResult(), step.code);
    clearIoResult();
  }
}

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

enum class Source { File, FifoBytewise, FifoInSevens };

const char* sourceName(Source source) {
  switch (source) {
    case Source::File:         return "File";
    case Source::FifoBytewise: return "FifoBytewise";
    case Source::FifoInSevens: return "FifoInSevens";
  }
  return "?";
}

void PrintTo(Source source, std::ostream* out) { *out << sourceName(source); }

class ReadingStreams : public ChannelTest, public ::testing::WithParamInterface<std::tuple<StreamCase, Source>> {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_P(ReadingStreams, GiveTheValuesAndCodesOfTheScript) {
  const auto& [streamCase, source] = GetParam();
  if (source == Source::File) {
    openInput(streamCase.bytes);
    runSteps(channel, streamCase);
    return;
  }
  const std::string fifo = path("kelb.in");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoWriter writer(fifo, streamCase.bytes, source == Source::FifoBytewise ? 1 : 7);
  assignName(channel, fifo);
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  runSteps(channel, streamCase);
  // Drain what the script left, so the writer is never cut off.
  while (ioResult() == 0) readInteger(channel);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<StreamCase, Source>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + sourceName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    OverFilesAndFifos, ReadingStreams,
    ::testing::Combine(::testing::ValuesIn(streamCases()),
                       ::testing::Values(Source::File, Source::FifoBytewise, Source::FifoInSevens)),
    caseName);

using IntegerReader = ChannelTest;

TEST_F(IntegerReader, RefillsTakeWholeBuffersFromAFile) {
  openInput(std::string(256, '1'));
  EXPECT_EQ(readInteger(channel), 0);
  EXPECT_EQ(ioResult(), run_error::INVALID_INPUT) << "256 ones do not fit a signed 32-bit integer";
  clearIoResult();
  EXPECT_EQ(channel.bufferEnd, 256);
  EXPECT_EQ(channel.bufferPos, 255) << "the 255-byte token leaves its next byte";
  EXPECT_EQ(readInteger(channel), 1);
  EXPECT_EQ(channel.bufferEnd, 0) << "the second refill meets the end of the data";
}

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

TEST_F(IntegerReader, WrongModeSetsItsCodeAndConsumesNothing) {
  // Output: not open for input, and nothing joins the pending output.
  openOutput();
  writeText(channel, "12", 0);
  EXPECT_EQ(readInteger(channel), 0);
  EXPECT_EQ(ioResult(), run_error::NOT_OPEN_FOR_INPUT);
  clearIoResult();
  skipLine(channel);
  EXPECT_EQ(ioResult(), run_error::NOT_OPEN_FOR_INPUT);
  clearIoResult();
  EXPECT_EQ(channel.bufferPos, 2);
  closeChannel(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(readFile(dir / "kelb.out"), "12");

  // Closed, whether freshly bound or closed after use: not open.
  EXPECT_EQ(readInteger(channel), 0);
  EXPECT_EQ(ioResult(), run_error::FILE_NOT_OPEN);
  clearIoResult();
  assignName(channel, path("kelb.out"));
  skipLine(channel);
  EXPECT_EQ(ioResult(), run_error::FILE_NOT_OPEN);
  clearIoResult();

  TextChannel unassigned;
  EXPECT_EQ(readInteger(unassigned), 0);
  EXPECT_EQ(ioResult(), run_error::FILE_NOT_OPEN);
  clearIoResult();
  skipLine(unassigned);
  EXPECT_EQ(ioResult(), run_error::FILE_NOT_OPEN);
}

TEST_F(IntegerReader, PendingCodeMakesReadingANoOp) {
  openInput("5 6\n7\n");
  setIoResult(2);
  EXPECT_EQ(readInteger(channel), 0);
  skipLine(channel);
  EXPECT_EQ(ioResult(), 2);
  EXPECT_EQ(channel.bufferEnd, 0) << "no refill happens";
  clearIoResult();

  EXPECT_EQ(readInteger(channel), 5);
  setIoResult(run_error::INVALID_INPUT);
  EXPECT_EQ(readInteger(channel), 0);
  skipLine(channel);
  EXPECT_EQ(ioResult(), run_error::INVALID_INPUT);
  EXPECT_EQ(channel.bufferPos, 1) << "nothing is consumed";
  clearIoResult();
  EXPECT_EQ(readInteger(channel), 6);
  skipLine(channel);
  EXPECT_EQ(readInteger(channel), 7);
}

TEST_F(IntegerReader, CharacterDeviceEndsAtItsFirstEmptyRead) {
  assignName(channel, "/dev/null");
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  skipLine(channel);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(readInteger(channel), 0);
  EXPECT_EQ(ioResult(), run_error::INVALID_INPUT);
}

}  // namespace
}  // namespace kelb::test
