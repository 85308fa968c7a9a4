// The output form: decimal integers, byte strings right-aligned in a minimum
// field width, and CR LF line ends. Writes only append to the channel's
// buffer; bytes reach the OS when the buffer must make room, at a line end on
// a channel that flushes each line, and at close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/text_channel.h"

namespace kelb {

struct DecimalText {
  char bytes[11] = {};
  std::size_t length = 0;
  std::string_view view() const { return {bytes, length}; }
};

DecimalText formatDecimal(std::int32_t value);

void writeInteger(TextChannel& channel, std::int32_t value, std::int32_t width);
void writeText(TextChannel& channel, std::string_view text, std::int32_t width);
void writeLineEnd(TextChannel& channel);

}  // namespace kelb
