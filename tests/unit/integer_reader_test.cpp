// The integer reader through the platform layer, the same on both backends:
// every script of the table over a file, refills, modes and pending codes.
#include <gtest/gtest.h>

#include <string>

#include "textio/integer_reader.h"
#include "textio/text_writer.h"
#include "unit/channel_fixture.h"
#include "unit/injected_calls.h"
#include "unit/reading_script.h"

namespace kelb::test {
namespace {

class ReadingAFile : public ChannelTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ReadingAFile, GivesTheValuesAndCodesOfTheScript) {
  openInput(GetParam().bytes);
  runSteps(channel, GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryScript, ReadingAFile, ::testing::ValuesIn(streamCases()),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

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
  openInput("5\n12 6\n7\n");
  setIoResult(2);
  EXPECT_EQ(readInteger(channel), 0);
  skipLine(channel);
  EXPECT_EQ(ioResult(), 2);
  EXPECT_EQ(channel.bufferEnd, 0) << "no refill happens";
  clearIoResult();

  EXPECT_EQ(readInteger(channel), 5);
  skipLine(channel);
  // A short token and its separator at the current byte: what the inline
  // rules take, were nothing pending.
  setIoResult(run_error::INVALID_INPUT);
  EXPECT_EQ(readInteger(channel), 0);
  EXPECT_EQ(channel.bufferPos, 2) << "nothing is consumed";
  skipLine(channel);
  EXPECT_EQ(ioResult(), run_error::INVALID_INPUT);
  EXPECT_EQ(channel.bufferPos, 2) << "nothing is consumed";
  clearIoResult();
  EXPECT_EQ(readInteger(channel), 12);
  EXPECT_EQ(readInteger(channel), 6);
  // A line end at the current byte, what the inline rules skip.
  setIoResult(run_error::INVALID_INPUT);
  skipLine(channel);
  EXPECT_EQ(channel.bufferPos, 6) << "nothing is consumed";
  clearIoResult();
  skipLine(channel);
  EXPECT_EQ(readInteger(channel), 7);
}

TEST_F(IntegerReader, CharacterDeviceEndsAtItsFirstEmptyRead) {
  assignName(channel, NULL_DEVICE);
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  skipLine(channel);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(readInteger(channel), 0);
  EXPECT_EQ(ioResult(), run_error::INVALID_INPUT);
}

}  // namespace
}  // namespace kelb::test
