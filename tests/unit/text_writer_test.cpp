// The writer through the platform layer, the same on both backends: the
// bytes of numbers, fields and line ends, and when they reach the file.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "unit/injected_calls.h"
#include "unit/text_writer_fixture.h"

namespace kelb::test {
namespace {

// Checks the text the writer produces and the moment it reaches the file. Bytes gather in a
// 256-byte buffer and go out when the next byte has no room or when the channel closes, so the
// tests compare bufferPos with the file's size before closeAndRead() looks at the whole content.
// The last group injects short or failing write calls to follow the flush loop and the code it
// leaves behind.
TEST(FormatDecimal, GivesPlainDecimalText) {
  // INT32_MIN is the hard case: its magnitude does not fit in 32 signed bits, so it cannot simply
  // be negated.
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "0"}, {7, "7"}, {-1, "-1"}, {1000, "1000"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(formatDecimal(value).view(), text) << value;
}

TEST_F(TextWriter, TwoLineOutputHasItsExactBytes) {
  openOutput();
  writeInteger(channel, 3, 0);
  writeLineEnd(channel);
  writeInteger(channel, 12, 0);
  writeLineEnd(channel);
  EXPECT_EQ(closeAndRead(), "3\r\n12\r\n");
}

TEST_F(TextWriter, WidthPadsOnTheLeftAndNeverCuts) {
  struct Row {
    std::int32_t value;
    std::int32_t width;
    std::string text;
  };
  // The width counts the sign: -5 is two bytes, so width 4 adds two spaces. A width of zero, below
  // zero or no larger than the text adds none, and INT32_MIN as a width must not upset the
  // arithmetic. Width 300 is wider than the buffer.
  const Row rows[] = {
      {-5, 4, "  -5"},
      {123, 1, "123"},
      {123, 3, "123"},
      {7, 0, "7"},
      {7, -3, "7"},
      {7, INT32_MIN, "7"},
      {INT32_MIN, 12, " -2147483648"},
      {0, 2, " 0"},
      {5, 300, std::string(299, ' ') + "5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.value) + " width " + std::to_string(row.width));
    // Opening again truncates the file, so each row sees only its own bytes.
    openOutput();
    writeInteger(channel, row.value, row.width);
    EXPECT_EQ(closeAndRead(), row.text);
  }
  openOutput();
  // Text follows the same rule as numbers: "ab" in width 5 gets three spaces, and "cd" with a
  // negative width gets none.
  writeText(channel, "ab", 5);
  writeText(channel, "cd", -1);
  EXPECT_EQ(closeAndRead(), "   abcd");
}

TEST_F(TextWriter, SpacesOfAWideFieldCrossABufferFlush) {
  openOutput();
  // 299 spaces and one digit make 300 bytes; 256 go out and 44 stay in the buffer.
  writeInteger(channel, 5, 300);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(written(), 256u) << "one full buffer went out";
  EXPECT_EQ(channel.bufferPos, 44);
  EXPECT_EQ(closeAndRead(), std::string(299, ' ') + "5");
}

TEST_F(TextWriter, ExactlyFullBufferWaitsForTheNextByte) {
  openOutput();
  // 252 bytes and the four digits of 1234 fill the buffer to exactly 256.
  writeText(channel, std::string(252, 'x'), 0);
  writeInteger(channel, 1234, 0);
  EXPECT_EQ(channel.bufferPos, 256);
  EXPECT_EQ(written(), 0u) << "nothing flushed while the bytes still fit";
  writeLineEnd(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(written(), 256u);
  EXPECT_EQ(channel.bufferPos, 2) << "the CR LF stays pending";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(channel.buffer), 2), "\r\n");
  EXPECT_EQ(closeAndRead(), std::string(252, 'x') + "1234\r\n");
}

TEST_F(TextWriter, RegularFileKeepsTheLineEndPending) {
  openOutput();
  writeInteger(channel, 5, 0);
  writeLineEnd(channel);
  // One digit, CR and LF. A channel with flushEachLine set would have emptied the buffer here.
  EXPECT_EQ(channel.bufferPos, 3);
  EXPECT_EQ(written(), 0u);
}

TEST_F(TextWriter, WrongModeAppendsNothing) {
  openInput("1 2");
  const std::int32_t pos = channel.bufferPos;
  writeInteger(channel, 7, 0);
  EXPECT_EQ(ioResult(), run_error::NOT_OPEN_FOR_OUTPUT);
  clearIoResult();
  // The width would ask for padding, so this also shows that no spaces are appended before the
  // refusal.
  writeText(channel, "x", 3);
  EXPECT_EQ(ioResult(), run_error::NOT_OPEN_FOR_OUTPUT);
  clearIoResult();
  writeLineEnd(channel);
  EXPECT_EQ(ioResult(), run_error::NOT_OPEN_FOR_OUTPUT);
  clearIoResult();
  EXPECT_EQ(channel.bufferPos, pos);
  // Still 0 because opening for input reads nothing ahead, and the refused writes left it so.
  EXPECT_EQ(channel.bufferEnd, 0);
  closeChannel(channel);
  EXPECT_EQ(readFile(dir / "kelb.in"), "1 2");

  writeText(channel, "x", 0);
  EXPECT_EQ(ioResult(), run_error::FILE_NOT_OPEN) << "closed";
  clearIoResult();
  EXPECT_EQ(channel.bufferPos, 0);
  // A fresh channel that was never given a name gives the same code as a closed one.
  TextChannel unassigned;
  writeLineEnd(unassigned);
  EXPECT_EQ(ioResult(), run_error::FILE_NOT_OPEN) << "unassigned";
  EXPECT_EQ(unassigned.bufferPos, 0);
}

TEST_F(TextWriter, PendingCodeWritesNothing) {
  openOutput();
  writeText(channel, "ab", 0);
  // Set with "ab" already in the buffer: the code must stop new bytes without losing the pending
  // ones, which the close writes once it is cleared.
  setIoResult(2);
  writeInteger(channel, 7, 9);
  writeText(channel, "cd", 0);
  writeLineEnd(channel);
  EXPECT_EQ(ioResult(), 2);
  EXPECT_EQ(channel.bufferPos, 2);
  clearIoResult();
  EXPECT_EQ(closeAndRead(), "ab");
}

// The flush loop against the backend's write call, made to come back short
// or fail at one exact call.
class FlushedWrites : public TextWriter {
 protected:
  // Puts 3 + 4 = 7 bytes in the buffer, far from full, so they all wait for the close.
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
    // With no outcomes listed it only counts the calls. It is created after the open, and the
    // close must account for the single write.
    InjectedCalls<calls::write> write;
    if (pending) writeTwoLines();
    EXPECT_EQ(write.calls(), 0) << "nothing reaches the OS before the close";
    EXPECT_EQ(closeAndRead(), pending ? "3\r\n12\r\n" : "");
    EXPECT_EQ(write.calls(), 1);
  }
}

TEST_F(FlushedWrites, ShortWritesGoOnUntilEveryByteIsOut) {
  openOutput();
  writeTwoLines();
  // The loop must go on from where each write stopped: 3 + 1 + 3 = 7 bytes.
  InjectedCalls<calls::write> write({{1, shortTo(3)}, {2, shortTo(1)}});
  EXPECT_EQ(closeAndRead(), "3\r\n12\r\n");
  EXPECT_EQ(write.calls(), 3) << "3 bytes, 1 byte, then the last 3";
}

TEST_F(FlushedWrites, LostBytesGive101WhateverTheWriteSaid) {
  // Whenever pending bytes are lost the code is the same, whatever the system's error was. A write
  // that reports success but takes 0 bytes counts as a loss too; otherwise the loop would never
  // end.
  const struct {
    const char* what;
    std::map<int, Outcome> outcomes;
    std::string reached;  // what is in the file afterwards
  } rows[] = {
      {"no room", {{1, failWith(os_error::DISK_FULL)}}, ""},
      {"device fault", {{1, failWith(os_error::WRITE_FAULT)}}, ""},
      {"reader gone", {{1, failWith(os_error::READER_GONE)}}, ""},
      {"bad handle", {{1, failWith(os_error::BAD_HANDLE)}}, ""},
      {"no progress", {{1, shortTo(0)}}, ""},
      {"room for a part", {{1, shortTo(3)}, {2, failWith(os_error::DISK_FULL)}}, "3\r\n"},
      {"a part, then no progress", {{1, shortTo(3)}, {2, shortTo(0)}}, "3\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    openOutput();
    writeTwoLines();
    {
      InjectedCalls<calls::write> write(row.outcomes);
      closeChannel(channel);
    }
    EXPECT_EQ(ioResult(), run_error::DISK_FULL);
    EXPECT_EQ(channel.mode, ChannelMode::Closed);
    // The buffer is dropped and the channel closed despite the failure, so the next row can open
    // it again.
    EXPECT_EQ(channel.bufferPos, 0);
    // Bytes taken before the failure stay in the file: "3\r\n" where the first write took three.
    EXPECT_EQ(readFile(dir / "kelb.out"), row.reached);
    clearIoResult();
  }
}

TEST_F(FlushedWrites, WithNothingPendingTheWritesOwnErrorStands) {
  // No bytes are lost here, so each error keeps a code of its own: a full disk gives 112, not the
  // 101 it gives when bytes were pending.
  const std::pair<int, std::uint16_t> rows[] = {{os_error::DISK_FULL, 112},
                                                {os_error::WRITE_FAULT, 160},
                                                {os_error::READER_GONE, 232},
                                                {os_error::BAD_HANDLE, run_error::INVALID_FILE_HANDLE}};
  for (const auto& [error, code] : rows) {
    // Nothing is written after the open, so the first write call is the empty one made by the
    // close.
    openOutput();
    {
      InjectedCalls<calls::write> write({{1, failWith(error)}});
      closeChannel(channel);
    }
    EXPECT_EQ(ioResult(), code) << error;
    EXPECT_EQ(channel.mode, ChannelMode::Closed) << error;
    // Left pending, the code would make the next row's open a no-op.
    clearIoResult();
  }
}

}  // namespace
}  // namespace kelb::test
