/*
 * Turns values into bytes in the channel's buffer. Integers become decimal text first and then
 * take the same path as strings: check the pending code and the mode, pad on the left, append.
 * Padding and text share one copying loop, which flushes only when more bytes come than there is
 * room for.
 */
#include "textio/text_writer.h"

#include <algorithm>
#include <cstring>

#include "textio/io_result.h"

namespace kelb {
namespace {

bool openForWriting(TextChannel& channel) {
  if (channel.mode == ChannelMode::Output) return true;
  setIoResult(channel.mode == ChannelMode::Input ? run_error::NOT_OPEN_FOR_OUTPUT : run_error::FILE_NOT_OPEN);
  return false;
}

// Fills the buffer and flushes it for as long as the bytes do not fit. A
// failed flush is recorded and the copying goes on into the emptied buffer.
template <typename CopyInto>
void appendWith(TextChannel& channel, std::size_t count, CopyInto copyInto) {
  std::size_t done = 0;
  std::size_t free = CHANNEL_BUFFER_SIZE - static_cast<std::size_t>(channel.bufferPos);
  // An exact fit stays in the buffer unflushed. With bufferPos 250 and 10 bytes to add, 6 go in,
  // the flush empties the buffer, and the last 4 start at 0.
  while (count - done > free) {
    copyInto(channel.buffer + channel.bufferPos, done, free);
    channel.bufferPos += static_cast<std::int32_t>(free);
    done += free;
    flushBuffer(channel);
    free = CHANNEL_BUFFER_SIZE - static_cast<std::size_t>(channel.bufferPos);
  }
  copyInto(channel.buffer + channel.bufferPos, done, count - done);
  channel.bufferPos += static_cast<std::int32_t>(count - done);
}

void appendBytes(TextChannel& channel, const char* bytes, std::size_t count) {
  appendWith(channel, count, [bytes](unsigned char* to, std::size_t from, std::size_t n) {
    // An empty view may carry a null pointer, which memcpy must not get even for zero bytes.
    if (n != 0) std::memcpy(to, bytes + from, n);
  });
}

void appendSpaces(TextChannel& channel, std::size_t count) {
  appendWith(channel, count, [](unsigned char* to, std::size_t, std::size_t n) { std::memset(to, ' ', n); });
}

}  // namespace

DecimalText formatDecimal(std::int32_t value) {
  DecimalText text;
  // Negating INT32_MIN would overflow, so its text is spelled out; its 11 characters fill
  // DecimalText exactly.
  if (value == INT32_MIN) {
    constexpr std::string_view lowest = "-2147483648";
    std::memcpy(text.bytes, lowest.data(), lowest.size());
    text.length = lowest.size();
    return text;
  }
  char digits[10];
  std::size_t count = 0;
  auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
  // Digits come out lowest first and are reversed below; running at least once gives "0" for zero.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) text.bytes[text.length++] = '-';
  while (count > 0) text.bytes[text.length++] = digits[--count];
  return text;
}

void writeInteger(TextChannel& channel, std::int32_t value, std::int32_t width) {
  if (ioResult() != 0) return;
  writeText(channel, formatDecimal(value).view(), width);
}

void writeText(TextChannel& channel, std::string_view text, std::int32_t width) {
  if (ioResult() != 0) return;
  if (!openForWriting(channel)) return;
  // The sign test comes first because a negative width cast to size_t would be huge. Text longer
  // than the width is written whole.
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    appendSpaces(channel, static_cast<std::size_t>(width) - text.size());
  appendBytes(channel, text.data(), text.size());
}

void writeLineEnd(TextChannel& channel) {
  if (ioResult() != 0) return;
  if (!openForWriting(channel)) return;
  appendBytes(channel, "\r\n", 2);
  if (channel.flushEachLine) flushBuffer(channel);
}

}  // namespace kelb
