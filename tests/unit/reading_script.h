// Scripts of reads and line skips over streams of bytes, with the values and
// codes each step must give: one table for every source the tests read from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "textio/integer_reader.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"

namespace kelb::test {

// One call of the script: a read with the value it must give, or a line
// skip, and the code it must leave. A code is cleared after its step, as the
// driver's check would.
struct Step {
  enum Kind { Read, Skip } kind;
  std::int32_t value = 0;
  std::uint16_t code = 0;
};

inline Step read(std::int32_t value, std::uint16_t code = 0) { return {Step::Read, value, code}; }
inline Step skip() { return {Step::Skip, 0, 0}; }
inline Step endOfData() { return read(0, run_error::INVALID_INPUT); }

struct StreamCase {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

inline void PrintTo(const StreamCase& streamCase, std::ostream* out) { *out << streamCase.name; }

inline std::string spaces(std::size_t n) { return std::string(n, ' '); }
inline std::string zeros(std::size_t n) { return std::string(n, '0'); }

// count item lines of values of one to five digits, each followed by the
// line end: the buffer's fills end at every place of a line in turn, inside
// a token, right after it, between CR and LF.
inline StreamCase itemLines(const char* name, const std::string& lineEnd, int count) {
  StreamCase lines{name, "", {}};
  for (int i = 0; i < count; ++i) {
    const std::int32_t value = i * 7919 % 100000 / (i % 5 == 0 ? 1000 : 1);
    lines.bytes += std::to_string(value) + lineEnd;
    lines.steps.push_back(read(value));
    lines.steps.push_back(skip());
  }
  lines.steps.push_back(endOfData());
  return lines;
}

inline const std::vector<StreamCase>& streamCases() {
  static const std::vector<StreamCase> cases = {
      {"TextAfterAValueIsDiscardedBySkipLine",
       "3 10\n5 x\r\n7\n",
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
      {"CtrlZAndNulAreTokenBytes",
       std::string("\x1A 12\x1A 4\0 6", 10),
       {read(0, run_error::INVALID_INPUT), read(0, run_error::INVALID_INPUT), read(0, run_error::INVALID_INPUT),
        read(6)}},
      // The inline rules see a token only at the current byte, as at the
      // start of a line.
      {"TenDigitsAtTheStartOfALine",
       "2147483648\n9999999999\r\n-1\n",
       {read(0, run_error::INVALID_INPUT), skip(), read(0, run_error::INVALID_INPUT), skip(), read(-1)}},
      {"CrLfAfterAValueSplitAcrossBufferFills", spaces(254) + "7\r\n", {read(7), skip(), endOfData()}},
      {"FullFillOfOneTokenAfterALoneCr",
       "1" + spaces(254) + "\r" + zeros(250) + "12345\n9\n",
       {read(1), skip(), read(12345), skip(), read(9)}},
      {"NineDigitsAndMore",
       "123456789 0123456789 2147483647\t2147483648\n-000000001 7",
       {read(123456789), read(123456789), read(2147483647), read(0, run_error::INVALID_INPUT), read(-1), read(7)}},
      {"DigitsThenATokenByte",
       "12x 34$ 56\x1A 7",
       {read(0, run_error::INVALID_INPUT), read(0, run_error::INVALID_INPUT), read(0, run_error::INVALID_INPUT),
        read(7)}},
      itemLines("ItemLinesEndedByCrLf", "\r\n", 300),
      itemLines("ItemLinesEndedByLf", "\n", 300),
      itemLines("ItemLinesEndedByLoneCr", "\r", 300),
      itemLines("ItemLinesEndedByBlanksAndCrLf", " \t\r\n", 300),
      {"OnlyFourSeparators",
       "\t-4\t+6 \r\n1\x0B"
       "2 \x0C",
       {read(-4), read(6), read(0, run_error::INVALID_INPUT), read(0, run_error::INVALID_INPUT)}},
  };
  return cases;
}

// A script delivered in pieces of so many bytes, as the pipe tests read it:
// the case's name and _Bytewise or _In<n>s.
using PiecesCase = std::tuple<StreamCase, std::size_t>;

inline std::string piecesCaseName(const ::testing::TestParamInfo<PiecesCase>& info) {
  const std::size_t piece = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).name) + (piece == 1 ? "_Bytewise" : "_In" + std::to_string(piece) + "s");
}

inline void runSteps(TextChannel& channel, const StreamCase& streamCase) {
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

}  // namespace kelb::test
