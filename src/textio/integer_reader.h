// The input grammar: integers separated by TAB, LF, CR and SPACE, and lines
// ended by LF, CR LF or a lone CR.
//
// readInteger and skipLine each pass what they meet down three tiers, and the
// first whose precondition holds takes it, giving exactly what the rules give:
// - inline, in the caller's loop (readShortDecimal, skipLineEndHere): a short
//   decimal token (MAX_UNCHECKED_DIGITS digits at most), or a line end, at
//   the current byte and the byte after it in the buffer;
// - in the buffer (readIntegerInBuffer, skipLineInBuffer): separators and a
//   whole token, or the rest of a line with its line end, and the byte after
//   it in the buffer;
// - byte by byte (in the .cpp): everything else, refilling whenever the
//   buffer is used up.
// Within the buffer nothing consumed reaches the buffer's end, so no refill
// is due. The inline tiers are always inlined into readInteger and skipLine,
// so that a caller's compiler weighs each of those whole.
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

// The tiers below the inline one, cold, so that the callers' loops keep the
// usual path in a straight line. They also check the pending code and the
// mode, which the inline tier only declines on.
[[gnu::cold]] std::int32_t readIntegerInBuffer(TextChannel& channel);
[[gnu::cold]] void skipLineInBuffer(TextChannel& channel);

inline bool isInputSeparator(unsigned char byte) { return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' '; }

// A byte's value as a decimal digit: above 9 for any byte but "0" to "9".
inline unsigned char decimalDigitValue(unsigned char byte) { return static_cast<unsigned char>(byte - '0'); }

// The inline tier of readInteger: whether it took the token, whose value it
// then stores; when not, nothing is consumed.
[[gnu::always_inline]] inline bool readShortDecimal(TextChannel& channel, std::int32_t& result) {
  const std::int32_t position = channel.bufferPos;
  const std::int32_t available = channel.bufferEnd - position;
  if (ioResult() != 0 || channel.mode != ChannelMode::Input || available <= 2) return false;
  const unsigned char* const at = channel.buffer + position;
  std::uint32_t value = decimalDigitValue(at[0]);
  if (value > 9) return false;
  // One or two digits, what most values have, are taken on their own: three
  // bytes are there.
  std::int32_t digits = 1;
  unsigned char digit = decimalDigitValue(at[1]);
  if (digit <= 9) {
    value = value * 10 + digit;
    digits = 2;
    digit = decimalDigitValue(at[2]);
    if (digit <= 9) {
      // Longer: up to MAX_UNCHECKED_DIGITS, and never the buffer's last byte,
      // which must be there to end the token.
      const std::int32_t room = available - 1 < MAX_UNCHECKED_DIGITS ? available - 1 : MAX_UNCHECKED_DIGITS;
      while (digits < room && (digit = decimalDigitValue(at[digits])) <= 9) {
        value = value * 10 + digit;
        ++digits;
      }
    }
  }
  // The token ends at a separator, which stays for the next operation; a
  // token that goes on (also one that reached the room's end) is left to the
  // next tier.
  if (!isInputSeparator(at[digits])) return false;
  channel.bufferPos = position + digits;
  result = static_cast<std::int32_t>(value);
  return true;
}

// The next token as an integer. Returns 0 when a code is pending or recorded,
// and also, without a code, when only separators were left.
inline std::int32_t readInteger(TextChannel& channel) {
  std::int32_t value;
  if (readShortDecimal(channel, value)) return value;
  return readIntegerInBuffer(channel);
}

// The inline tier of skipLine: whether it took the line end; when not,
// nothing is consumed. With the byte after it in the buffer, a CR needs no
// refill to see whether an LF follows.
[[gnu::always_inline]] inline bool skipLineEndHere(TextChannel& channel) {
  const std::int32_t position = channel.bufferPos;
  if (ioResult() != 0 || channel.mode != ChannelMode::Input || channel.bufferEnd - position < 2) return false;
  const unsigned char byte = channel.buffer[position];
  if (byte == '\r') {
    channel.bufferPos = position + (channel.buffer[position + 1] == '\n' ? 2 : 1);
    return true;
  }
  if (byte == '\n') {
    channel.bufferPos = position + 1;
    return true;
  }
  return false;
}

// Discards the rest of the current line with its line end.
inline void skipLine(TextChannel& channel) {
  if (!skipLineEndHere(channel)) skipLineInBuffer(channel);
}

}  // namespace kelb
