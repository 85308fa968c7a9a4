// The text channel through the platform layer, the same on both backends:
// the modes and codes of every operation, names, opening and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include "platform/file_services.h"
#include "textio/integer_reader.h"
#include "textio/text_writer.h"
#include "unit/channel_fixture.h"
#include "unit/injected_calls.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

// Drives one TextChannel through naming, opening, reading, writing and closing on files in a temp
// dir, and checks the mode, the code from ioResult(), the buffer and the file left behind. The
// table tests build a start state with enter(), run a single operation with apply() and compare
// the outcome. The later tests go step by step, some with OS calls made to fail or come back
// short. Reading the code with ioResult() does not clear it, and a pending code turns the
// channel's operations into no-ops, so clearIoResult() has to come before the next operation that
// is meant to run.
enum class Start { Unassigned, Closed, Input, Output, ClosedAfterUse };
enum class Op { OpenRead, OpenWrite, Close, Read, Skip, WriteInteger, WriteLineEnd, Assign };

// The enumerator's value is the index, so the strings must stay in the order of Start and grow
// with it.
const char* name(Start start) {
  static const char* const names[] = {"Unassigned", "Closed", "Input", "Output", "ClosedAfterUse"};
  return names[static_cast<int>(start)];
}

// Same indexing rule as for Start: Op::Skip is 4 and finds "skipLine".
const char* name(Op op) {
  static const char* const names[] = {"openRead", "openWrite",    "closeChannel", "readInteger",
                                      "skipLine", "writeInteger", "writeLineEnd", "assignName"};
  return names[static_cast<int>(op)];
}

// Keeps one channel and one file across all rows of a table; enter() undoes what the row before
// left behind.
class ChannelStates : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    file = path("data");
  }

  // Brings the channel to the start state from whatever state it is in. The code is cleared first
  // because a pending one would make the close and the opens below do nothing.
  void enter(Start start) {
    clearIoResult();
    // Closing only an open channel matters: a close in any other mode would set FILE_NOT_OPEN.
    if (channel.mode == ChannelMode::Input || channel.mode == ChannelMode::Output) closeChannel(channel);
    // Must come before the file is rewritten, since an open handle holds the file against others.
    if (dropped != platform::handle_value::INVALID) platform::CloseHandle(dropped);
    dropped = platform::handle_value::INVALID;
    // An earlier openWrite may have emptied the file, so the number for the read is put back each
    // time.
    writeFile(file, "42\r\n");
    if (start == Start::Unassigned) {
      // No operation leads back to Unassigned, so the channel is destroyed and built anew in the
      // same storage.
      channel.~TextChannel();
      new (&channel) TextChannel;
      return;
    }
    assignName(channel, file);
    if (start == Start::Input || start == Start::ClosedAfterUse) openRead(channel);
    if (start == Start::Output) openWrite(channel);
    if (start == Start::ClosedAfterUse) closeChannel(channel);
    // A code left over from the setup would turn the operation under test into a no-op.
    ASSERT_EQ(ioResult(), 0);
  }

  // Runs one operation with fixed arguments and judges nothing; the caller compares mode and code.
  void apply(Op op) {
    switch (op) {
      case Op::OpenRead: openRead(channel); break;
      case Op::OpenWrite: openWrite(channel); break;
      case Op::Close: closeChannel(channel); break;
      case Op::Read: readValue = readInteger(channel); break;
      case Op::Skip: skipLine(channel); break;
      case Op::WriteInteger: writeInteger(channel, 7, 0); break;
      case Op::WriteLineEnd: writeLineEnd(channel); break;
      case Op::Assign:
        // assignName does not close an open channel; its handle is released here.
        if (channel.mode == ChannelMode::Input || channel.mode == ChannelMode::Output) dropped = channel.handle;
        // The handle has to be saved before this call: afterwards the mode is Closed and enter()
        // would no longer see anything to close.
        assignName(channel, file);
        break;
    }
  }

  std::string file;
  // Starts at a value that is neither the file's 42 nor the 0 a skipped read returns.
  std::int32_t readValue = -1;
  // Handle of a channel that was renamed while open, kept until the next enter() closes it;
  // INVALID means there is none.
  platform::Handle dropped = platform::handle_value::INVALID;
};

TEST_F(ChannelStates, EveryOperationMovesTheModeAsTheTableSays) {
  // The mode and the code are those expected after op has run from start.
  struct Row {
    Start start;
    Op op;
    ChannelMode mode;
    std::uint16_t code;
  };
  using M = ChannelMode;
  // A refused operation leaves the mode alone: Input + WriteInteger stays Input and gives
  // NOT_OPEN_FOR_OUTPUT, while Closed + WriteInteger gives FILE_NOT_OPEN. Opening a channel that
  // is already open succeeds and may change its direction, as Input + OpenWrite does.
  const Row rows[] = {
      {Start::Unassigned, Op::OpenRead, M::Unassigned, run_error::FILE_NOT_ASSIGNED},
      {Start::Unassigned, Op::OpenWrite, M::Unassigned, run_error::FILE_NOT_ASSIGNED},
      {Start::Unassigned, Op::Close, M::Unassigned, run_error::FILE_NOT_OPEN},
      {Start::Unassigned, Op::Read, M::Unassigned, run_error::FILE_NOT_OPEN},
      {Start::Unassigned, Op::WriteInteger, M::Unassigned, run_error::FILE_NOT_OPEN},
      {Start::Unassigned, Op::Assign, M::Closed, 0},
      {Start::Closed, Op::OpenRead, M::Input, 0},
      {Start::Closed, Op::OpenWrite, M::Output, 0},
      {Start::Closed, Op::Close, M::Closed, run_error::FILE_NOT_OPEN},
      {Start::Closed, Op::Read, M::Closed, run_error::FILE_NOT_OPEN},
      {Start::Closed, Op::Skip, M::Closed, run_error::FILE_NOT_OPEN},
      {Start::Closed, Op::WriteInteger, M::Closed, run_error::FILE_NOT_OPEN},
      {Start::Closed, Op::WriteLineEnd, M::Closed, run_error::FILE_NOT_OPEN},
      {Start::Closed, Op::Assign, M::Closed, 0},
      {Start::ClosedAfterUse, Op::OpenRead, M::Input, 0},
      {Start::ClosedAfterUse, Op::OpenWrite, M::Output, 0},
      {Start::ClosedAfterUse, Op::Close, M::Closed, run_error::FILE_NOT_OPEN},
      {Start::Input, Op::OpenRead, M::Input, 0},
      {Start::Input, Op::OpenWrite, M::Output, 0},
      {Start::Input, Op::Close, M::Closed, 0},
      {Start::Input, Op::Read, M::Input, 0},
      {Start::Input, Op::Skip, M::Input, 0},
      {Start::Input, Op::WriteInteger, M::Input, run_error::NOT_OPEN_FOR_OUTPUT},
      {Start::Input, Op::WriteLineEnd, M::Input, run_error::NOT_OPEN_FOR_OUTPUT},
      {Start::Input, Op::Assign, M::Closed, 0},
      {Start::Output, Op::OpenRead, M::Input, 0},
      {Start::Output, Op::OpenWrite, M::Output, 0},
      {Start::Output, Op::Close, M::Closed, 0},
      {Start::Output, Op::Read, M::Output, run_error::NOT_OPEN_FOR_INPUT},
      {Start::Output, Op::Skip, M::Output, run_error::NOT_OPEN_FOR_INPUT},
      {Start::Output, Op::WriteInteger, M::Output, 0},
      {Start::Output, Op::WriteLineEnd, M::Output, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(name(row.start)) + " + " + name(row.op));
    // Each row builds its own start state, so rows can be added or reordered freely.
    enter(row.start);
    apply(row.op);
    EXPECT_EQ(channel.mode, row.mode);
    EXPECT_EQ(ioResult(), row.code);
  }
}

TEST_F(ChannelStates, PendingCodeMakesEveryOperationButAssignNameANoOp) {
  for (Start start : {Start::Unassigned, Start::Closed, Start::Input, Start::Output, Start::ClosedAfterUse}) {
    for (Op op : {Op::OpenRead, Op::OpenWrite, Op::Close, Op::Read, Op::Skip, Op::WriteInteger, Op::WriteLineEnd}) {
      SCOPED_TRACE(std::string(name(start)) + " + " + name(op));
      enter(start);
      const ChannelMode before = channel.mode;
      // A stray read or write would move bufferPos without touching the mode, so both are
      // compared.
      const std::int32_t pos = channel.bufferPos;
      // Set only after enter(), which clears the code and needs its own opens to work.
      setIoResult(1234);
      apply(op);
      EXPECT_EQ(channel.mode, before);
      EXPECT_EQ(channel.bufferPos, pos);
      EXPECT_EQ(ioResult(), 1234);
      if (op == Op::Read) {
        // apply() stores the result even when the read is skipped, so this shows that readInteger
        // returns 0 then.
        EXPECT_EQ(readValue, 0);
      }
    }
    // Assign runs apart from the loop because it does change the mode, for example from Unassigned
    // to Closed.
    enter(start);
    setIoResult(1234);
    apply(Op::Assign);
    EXPECT_EQ(channel.mode, ChannelMode::Closed);
    EXPECT_EQ(ioResult(), 1234) << "assignName neither reads nor changes the code";
  }
}

// The calls are not counted here; their absence is seen from the file, which is not created, not
// emptied and not locked.
TEST_F(ChannelTest, PendingCodeMakesNoOsCall) {
  assignName(channel, path("new"));
  setIoResult(5);
  openWrite(channel);
  EXPECT_FALSE(fs::exists(dir / "new")) << "the file must not be created";
  // openWrite truncates at once, so any open that got through would lose this text.
  writeFile(dir / "old", "keep");
  assignName(channel, path("old"));
  openWrite(channel);
  openRead(channel);
  EXPECT_EQ(readFile(dir / "old"), "keep");
  EXPECT_FALSE(lockedElsewhere(path("old"))) << "the file must not be opened";

  // This time the open has to succeed, so that the skipped close has a real handle to leave open.
  clearIoResult();
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  setIoResult(5);
  closeChannel(channel);
  EXPECT_EQ(channel.mode, ChannelMode::Input);
  EXPECT_TRUE(lockedElsewhere(path("old"))) << "the handle must stay open";
}

TEST_F(ChannelTest, ClosedChannelReopensUnderItsStoredName) {
  openOutput("data");
  writeInteger(channel, 5, 0);
  closeChannel(channel);
  // The second close must cost neither the stored name nor the Closed mode, as the reopening below
  // relies on both.
  closeChannel(channel);
  EXPECT_EQ(ioResult(), run_error::FILE_NOT_OPEN) << "a second close";
  clearIoResult();
  // There is no new assignName here: the name outlives the close. The 5 read back also shows that
  // the close flushed it.
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(readInteger(channel), 5);
}

TEST_F(ChannelTest, NameIsStoredWithBackslashesAndStillFound) {
  fs::create_directory(dir / "sub");
  writeFile(dir / "sub" / "data", "9");
  // Mixes in a forward slash on purpose, which must come back as a backslash in the stored name
  // and still lead to the file.
  assignName(channel, path("sub") + "/data");
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  const std::string_view stored(channel.name, channel.nameLength);
  EXPECT_EQ(stored.find('/'), std::string_view::npos) << stored;
  EXPECT_NE(stored.find("\\sub\\data"), std::string_view::npos) << stored;
  EXPECT_EQ(readInteger(channel), 9);

  // A failed open keeps the changed name too.
  closeChannel(channel);
  assignName(channel, path("sub") + "/none");
  openRead(channel);
  // Code 2 because only the file is missing; a missing directory on the path gives 3.
  EXPECT_EQ(ioResult(), 2);
  EXPECT_EQ(std::string_view(channel.name, channel.nameLength).find('/'), std::string_view::npos);
  EXPECT_EQ(channel.mode, ChannelMode::Closed);
}

TEST_F(ChannelTest, NameOf255BytesOpensAndALongerOneIsNeverCut) {
  const std::string prefix = path("");
  // Checked before the subtraction below, which is unsigned and would wrap for a prefix longer
  // than 255 bytes.
  ASSERT_LT(prefix.size(), 200u) << "the temp dir's path leaves no room for the case";
  const std::string longest = prefix + std::string(255 - prefix.size(), 'n');
  ASSERT_EQ(longest.size(), 255u);
  writeFile(longest, "1");

  assignName(channel, longest);
  openRead(channel);
  EXPECT_EQ(ioResult(), 0);
  closeChannel(channel);

  // Cut to 255 bytes, this name would find the file above.
  assignName(channel, longest + "x");
  openRead(channel);
  // At 256 bytes the name is refused with the code for a bad path, though its first 255 bytes name
  // an existing file.
  EXPECT_EQ(ioResult(), 3);
  EXPECT_EQ(channel.mode, ChannelMode::Closed);
  clearIoResult();
  openWrite(channel);
  EXPECT_EQ(ioResult(), 3);
  // An openWrite on a shortened name would have emptied this file.
  EXPECT_EQ(readFile(longest), "1");
}

TEST_F(ChannelTest, MissingDirectoryOnThePathGivesCode3) {
  writeFile(dir / "file", "");
  // Two ways for the directory to be missing: it does not exist, or a regular file stands in its
  // place.
  for (const std::string& name : {path("nodir") + "/x", path("file") + "/x"}) {
    SCOPED_TRACE(name);
    assignName(channel, name);
    openRead(channel);
    EXPECT_EQ(ioResult(), 3);
    clearIoResult();
    openWrite(channel);
    EXPECT_EQ(ioResult(), 3);
    clearIoResult();
  }
  EXPECT_FALSE(fs::exists(dir / "nodir"));
}

TEST_F(ChannelTest, OpenWriteTruncatesAnExistingFileAtOnce) {
  writeFile(dir / "kelb.out", "an older output that is longer");
  openOutput();
  // Measured before any write or close, so the open itself must have emptied the file.
  EXPECT_EQ(fs::file_size(dir / "kelb.out"), 0u);
}

TEST_F(ChannelTest, OpenFileIsHeldAgainstOthersUntilClosed) {
  writeFile(dir / "kelb.in", "1");
  openInput("1");
  EXPECT_TRUE(lockedElsewhere(path("kelb.in")));
  closeChannel(channel);
  EXPECT_FALSE(lockedElsewhere(path("kelb.in")));
  openOutput();
  EXPECT_TRUE(lockedElsewhere(path("kelb.out")));
  closeChannel(channel);
  EXPECT_FALSE(lockedElsewhere(path("kelb.out")));
}

TEST_F(ChannelTest, CharacterDeviceFlushesEachLineAndIsNeverClosed) {
  assignName(channel, NULL_DEVICE);
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_TRUE(channel.flushEachLine);
  // Copied while the channel is open, because the test has to check and release the handle after
  // closeChannel has left it open.
  const platform::Handle device = channel.handle;
  closeChannel(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(channel.mode, ChannelMode::Closed);
  EXPECT_TRUE(handleOpen(device));
  platform::CloseHandle(device);

  openOutput();
  EXPECT_FALSE(channel.flushEachLine) << "a regular file";
}

// refillBuffer and the close against the backend's read and close calls,
// made to come back short or fail at one exact call. (An interrupted call is
// the POSIX backend's to make again: file_services_posix_test.cpp.)
TEST_F(ChannelTest, RefillFromAFileGoesOnThroughShortReadsUntilTheBufferIsFull) {
  // 300 bytes are more than the 256 of the buffer, so the buffer's size ends the refill and not
  // the end of the file.
  openInput(std::string(300, '7'));
  // The map goes from the call's number to its outcome. Call 3 is not listed and delivers all it
  // is asked for, 256 - 101 = 155 bytes.
  InjectedCalls<calls::read> read({{1, shortTo(100)}, {2, shortTo(1)}});
  refillBuffer(channel);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(channel.bufferEnd, 256);
  EXPECT_EQ(read.calls(), 3) << "100 bytes, 1 byte, then the other 155";
}

TEST_F(ChannelTest, FailedOpenGivesTheCodeOfItsErrorAndLeavesTheChannelClosed) {
  writeFile(dir / "kelb.out", "older output");
  assignName(channel, path("kelb.out"));
  {
    // The inner scope limits the injection to this one open.
    InjectedCalls<calls::open> open({{1, failWith(os_error::WRITE_PROTECT)}});
    openWrite(channel);
  }
  EXPECT_EQ(ioResult(), 150) << "the write-protect error, moved up among the device errors";
  EXPECT_EQ(channel.mode, ChannelMode::Closed);
  EXPECT_EQ(channel.handle, platform::handle_value::INVALID);
  // A failed open for output must not have truncated the file.
  EXPECT_EQ(readFile(dir / "kelb.out"), "older output");
}

TEST_F(ChannelTest, FailedReadKeepsTheBytesItGotAndGivesItsCode) {
  openInput("12 34 56");
  // The first call delivers "12 " and the second fails, so bufferEnd must be 3 and the code set,
  // both at once.
  InjectedCalls<calls::read> read({{1, shortTo(3)}, {2, failWith(os_error::READ_FAULT)}});
  refillBuffer(channel);
  EXPECT_EQ(ioResult(), 161) << "the read fault, moved up among the device errors";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(channel.buffer), static_cast<std::size_t>(channel.bufferEnd)),
            "12 ");
  EXPECT_EQ(channel.bufferPos, 0);
}

TEST_F(ChannelTest, FailedCloseOfTheHandleIsNotLookedAt) {
  openOutput();
  writeInteger(channel, 5, 0);
  // The injected failure leaves the real handle open while the channel forgets it, so the test
  // keeps a copy to close.
  const platform::Handle handle = channel.handle;
  {
    InjectedCalls<calls::close> close({{1, failWith(os_error::READ_FAULT)}});
    closeChannel(channel);
  }
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(channel.mode, ChannelMode::Closed);
  EXPECT_EQ(channel.handle, platform::handle_value::INVALID);
  // Has to precede readFile, as an open file is held against others.
  platform::CloseHandle(handle);
  EXPECT_EQ(readFile(dir / "kelb.out"), "5");
}

}  // namespace
}  // namespace kelb::test
