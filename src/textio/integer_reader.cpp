#include "textio/integer_reader.h"

#include <cstddef>
#include <string_view>

#include "textio/io_result.h"

namespace kelb {
namespace {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;

// Above every base, so that the base check refuses it.
constexpr unsigned NOT_A_DIGIT = 99;

bool byteAvailable(const TextChannel& channel) { return channel.bufferPos < channel.bufferEnd; }

unsigned char currentByte(const TextChannel& channel) { return channel.buffer[channel.bufferPos]; }

// Consumes the current byte, refilling when that used the buffer up. Returns
// whether a byte is available afterwards.
bool advance(TextChannel& channel) {
  ++channel.bufferPos;
  if (!byteAvailable(channel)) refillBuffer(channel);
  return byteAvailable(channel);
}

bool openForReading(TextChannel& channel) {
  if (channel.mode == ChannelMode::Input) return true;
  setIoResult(channel.mode == ChannelMode::Output ? run_error::NOT_OPEN_FOR_INPUT : run_error::FILE_NOT_OPEN);
  return false;
}

unsigned digitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return NOT_A_DIGIT;
}

}  // namespace

ParsedInteger parseIntegerToken(std::string_view token) {
  std::size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
    negative = token[at] == '-';
    ++at;
  }
  unsigned base = 10;
  if (at < token.size()) {
    switch (token[at]) {
      case '$':
        base = 16;
        ++at;
        break;
      case '%':
        base = 2;
        ++at;
        break;
      case '&':
        base = 8;
        ++at;
        break;
      default: break;
    }
  }
  if (at == token.size()) return {};
  const std::uint64_t limit = base != 10 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint64_t magnitude = 0;
  for (; at < token.size(); ++at) {
    const unsigned digit = digitValue(static_cast<unsigned char>(token[at]));
    if (digit >= base) return {};
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return {};
  }
  auto pattern = static_cast<std::uint32_t>(magnitude);
  if (negative) pattern = 0u - pattern;
  return {static_cast<std::int32_t>(pattern), true};
}

namespace {

std::int32_t readIntegerByteByByte(TextChannel& channel) {
  if (!byteAvailable(channel)) refillBuffer(channel);
  if (!byteAvailable(channel)) {
    setIoResult(run_error::INVALID_INPUT);
    return 0;
  }
  while (isInputSeparator(currentByte(channel))) {
    // Separators at the very end of the data read as 0, with no code.
    if (!advance(channel)) return 0;
  }
  char token[MAX_TOKEN_LENGTH];
  std::size_t length = 0;
  bool more = true;
  while (more && length < MAX_TOKEN_LENGTH) {
    token[length++] = static_cast<char>(currentByte(channel));
    more = advance(channel) && !isInputSeparator(currentByte(channel));
  }
  const ParsedInteger parsed = parseIntegerToken(std::string_view(token, length));
  if (!parsed.ok) setIoResult(run_error::INVALID_INPUT);
  return parsed.value;
}

// From the last byte of the buffer (or the end of it) on: consuming that
// byte, or having consumed the whole buffer, calls for the refill.
void skipLineByteByByte(TextChannel& channel) {
  if (!byteAvailable(channel)) refillBuffer(channel);
  if (!byteAvailable(channel)) return;
  for (;;) {
    const unsigned char byte = currentByte(channel);
    ++channel.bufferPos;
    if (byte == LF) return;
    if (!byteAvailable(channel)) {
      refillBuffer(channel);
      if (!byteAvailable(channel)) return;
    }
    if (byte == CR) {
      if (currentByte(channel) == LF) ++channel.bufferPos;
      return;
    }
  }
}

}  // namespace

std::int32_t readIntegerInBuffer(TextChannel& channel) {
  if (ioResult() != 0) return 0;
  if (!openForReading(channel)) return 0;
  // The token is converted where it lies.
  const unsigned char* const end = channel.buffer + channel.bufferEnd;
  const unsigned char* start = channel.buffer + channel.bufferPos;
  while (start < end && isInputSeparator(*start)) ++start;
  if (start < end) {
    const unsigned char* const limit =
        end - start > static_cast<std::ptrdiff_t>(MAX_TOKEN_LENGTH) ? start + MAX_TOKEN_LENGTH : end;
    const unsigned char* stop = start;
    while (stop < limit && !isInputSeparator(*stop)) ++stop;
    // Stopped at a separator or at the token's length limit, inside the
    // buffer; either byte stays for the next operation.
    if (stop < end) {
      channel.bufferPos = static_cast<std::int32_t>(stop - channel.buffer);
      const auto length = static_cast<std::size_t>(stop - start);
      const ParsedInteger parsed = parseIntegerToken(std::string_view(reinterpret_cast<const char*>(start), length));
      if (!parsed.ok) setIoResult(run_error::INVALID_INPUT);
      return parsed.value;
    }
  }
  return readIntegerByteByByte(channel);
}

void skipLineInBuffer(TextChannel& channel) {
  if (ioResult() != 0) return;
  if (!openForReading(channel)) return;
  // The bytes before the line end, consumed without a refill check each.
  const unsigned char* const end = channel.buffer + channel.bufferEnd;
  const unsigned char* at = channel.buffer + channel.bufferPos;
  for (; at < end; ++at) {
    if (*at == LF) {
      channel.bufferPos = static_cast<std::int32_t>(at + 1 - channel.buffer);
      return;
    }
    if (*at == CR) {
      // An LF after it counts with it, when it is in the buffer to be seen.
      if (at + 1 == end) break;
      channel.bufferPos = static_cast<std::int32_t>(at + (at[1] == LF ? 2 : 1) - channel.buffer);
      return;
    }
  }
  channel.bufferPos = static_cast<std::int32_t>(at - channel.buffer);
  skipLineByteByByte(channel);
}

}  // namespace kelb
