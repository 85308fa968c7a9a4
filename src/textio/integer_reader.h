// The input grammar: integers separated by TAB, LF, CR and SPACE, and lines
// ended by LF, CR LF or a lone CR.
//
// readInteger and skipLine take the usual line here, inline in the caller's
// loop: a short decimal token and the separator after it, or a line end,
// that lie whole in the buffer, where the rules give exactly this and no
// refill is due. Everything else goes to the general rules in the .cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/io_result.h"
#include "textio/text_channel.h"

namespace kelb {

inline constexpr std::size_t MAX_TOKEN_LENGTH = 255;

struct ParsedInteger {
  std::int32_t value = 0;
  bool ok = false;
};

// The token grammar on its own, which readInteger applies to each token:
// decimal, or "$" hex, "%" binary, "&" octal after an optional sign; prefixed
// numbers may use all 32 bits, and the pattern decides the sign.
ParsedInteger parseIntegerToken(std::string_view token);

// The most decimal digits that never exceed INT32_MAX: a token of no more
// needs no range check.
inline constexpr std::int32_t MAX_UNCHECKED_DIGITS = 9;

// The rules in full, for whatever the inline part below does not take: near
// the end of a fill, blanks before a token, other tokens, text after a value.
// Cold, so that the callers' loops keep the usual path in a straight line.
[[gnu::cold]] std::int32_t readIntegerInGeneral(TextChannel& channel);
[[gnu::cold]] void skipLineInGeneral(TextChannel& channel);

inline bool isInputSeparator(unsigned char byte) { return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' '; }

// The next token as an integer. Returns 0 when a code is pending or recorded,
// and also, without a code, when only separators were left.
inline std::int32_t readInteger(TextChannel& channel) {
  // Digits from the current byte on and the byte after them, all in the
  // buffer: consuming the digits reaches no buffer end, so no refill is due.
  const std::int32_t position = channel.bufferPos;
  const std::int32_t available = channel.bufferEnd - position;
  if (ioResult() == 0 && channel.mode == ChannelMode::Input && available > 2) {
    const unsigned char* const at = channel.buffer + position;
    std::uint32_t value = at[0] - std::uint32_t{'0'};
    if (value <= 9) {
      // next: the byte after the digits so far, less '0'. One or two digits,
      // what most values have, are taken on their own: three bytes are there.
      std::int32_t digits = 1;
      std::uint32_t next = at[1] - std::uint32_t{'0'};
      if (next <= 9) {
        value = value * 10 + next;
        digits = 2;
        next = at[2] - std::uint32_t{'0'};
        if (next <= 9) {
          // Longer: up to MAX_UNCHECKED_DIGITS, and never the buffer's last
          // byte, which must be there to end the token.
          const std::int32_t room = available - 1 < MAX_UNCHECKED_DIGITS ? available - 1 : MAX_UNCHECKED_DIGITS;
          while (digits < room && (next = at[digits] - std::uint32_t{'0'}) <= 9) {
            value = value * 10 + next;
            ++digits;
          }
          // Stopped at the room's end, next is a digit still, or the token
          // goes on: either is left to the general rules.
          next = at[digits] - std::uint32_t{'0'};
        }
      }
      // The token ends at a separator, which stays for the next operation.
      if (isInputSeparator(static_cast<unsigned char>(next + '0'))) {
        channel.bufferPos = position + digits;
        return static_cast<std::int32_t>(value);
      }
    }
  }
  return readIntegerInGeneral(channel);
}

// Discards the rest of the current line with its line end.
inline void skipLine(TextChannel& channel) {
  // A line end at the current byte, with the byte after it in the buffer:
  // a CR then needs no refill to see whether an LF follows.
  const std::int32_t position = channel.bufferPos;
  if (ioResult() == 0 && channel.mode == ChannelMode::Input && channel.bufferEnd - position >= 2) {
    const unsigned char byte = channel.buffer[position];
    if (byte == '\r') {
      channel.bufferPos = position + (channel.buffer[position + 1] == '\n' ? 2 : 1);
      return;
    }
    if (byte == '\n') {
      channel.bufferPos = position + 1;
      return;
    }
  }
  skipLineInGeneral(channel);
}

}  // namespace kelb
