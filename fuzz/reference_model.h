// A second, deliberately plain statement of the input rules and of the
// computation, written apart from the product's code so that the fuzz targets
// can compare the two. It works on the whole input as one byte string: no
// buffer, no refills, no early exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelb::fuzz {

struct Conversion {
  bool ok = false;
  std::int32_t value = 0;
};

// Optional sign, then "$" (16), "%" (2) or "&" (8), then digits of that base.
// Decimal accepts magnitudes up to 2147483647, or 2147483648 after "-"; the
// other bases accept up to 4294967295 and the 32-bit pattern decides the sign.
inline Conversion referenceConversion(std::string_view token) {
  std::size_t at = 0;
  bool negative = false;
  if (!token.empty() && token[0] == '-') negative = true;
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) at = 1;
  unsigned base = 10;
  if (at < token.size()) {
    if (token[at] == '$') base = 16;
    if (token[at] == '%') base = 2;
    if (token[at] == '&') base = 8;
    if (base != 10) ++at;
  }
  std::vector<unsigned> digits;
  for (; at < token.size(); ++at) {
    const char c = token[at];
    unsigned digit = 99;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    if (digit >= base) return {};
    digits.push_back(digit);
  }
  if (digits.empty()) return {};
  // Leading zeros never matter; past them, more than 32 digits exceed every
  // limit even in base 2, and 32 digits fit a 128-bit integer even in base 16.
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == 0) ++first;
  if (digits.size() - first > 32) return {};
  unsigned __int128 magnitude = 0;
  for (std::size_t i = first; i < digits.size(); ++i) magnitude = magnitude * base + digits[i];
  const unsigned __int128 limit = base != 10 ? 4294967295u : negative ? 2147483648u : 2147483647u;
  if (magnitude > limit) return {};
  std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
  if (negative) pattern = ~pattern + 1u;
  return {true, static_cast<std::int32_t>(pattern)};
}

// Where the channel's 256-byte buffer is refilled when the data arrives in
// fills of the given sizes, taken in turn (a plain file fills 256 bytes each
// time): an operation refills when it starts on a used-up fill, and whenever
// it consumes the last byte of a fill, unless that byte is an LF that
// skipLine takes as (the end of) a line end. At the end of the data a refill
// delivers nothing, and each operation refills once more.
struct ReferenceFills {
  std::vector<std::size_t> sizes;
  std::size_t next = 0;
  std::size_t fillEnd = 0;
  std::size_t refills = 0;
};

// The input as the readers see it: a position in the bytes and the pending
// result code, and where the refills happen when fills is set.
struct ReferenceInput {
  std::string_view bytes;
  std::size_t position = 0;
  std::uint16_t code = 0;
  ReferenceFills* fills = nullptr;

  bool atEnd() const { return position == bytes.size(); }
  static bool isSeparator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

  void refill() {
    if (fills == nullptr) return;
    ++fills->refills;
    const std::size_t size = fills->sizes[fills->next++ % fills->sizes.size()];
    fills->fillEnd = position + size < bytes.size() ? position + size : bytes.size();
  }
  void start() {
    if (fills != nullptr && position == fills->fillEnd) refill();
  }
  void consume() {
    ++position;
    if (fills != nullptr && position == fills->fillEnd) refill();
  }
  void consumeLineEndLf() { ++position; }

  std::int32_t readInteger() {
    if (code != 0) return 0;
    start();
    if (atEnd()) {
      code = 106;
      return 0;
    }
    while (!atEnd() && isSeparator(bytes[position])) consume();
    if (atEnd()) return 0;
    const std::size_t first = position;
    while (!atEnd() && !isSeparator(bytes[position]) && position - first < 255) consume();
    const Conversion conversion = referenceConversion(bytes.substr(first, position - first));
    if (!conversion.ok) code = 106;
    return conversion.value;
  }

  void skipLine() {
    if (code != 0) return;
    start();
    while (!atEnd()) {
      const char c = bytes[position];
      if (c == '\n') {
        consumeLineEndLf();
        return;
      }
      consume();
      if (c == '\r') {
        if (!atEnd() && bytes[position] == '\n') consumeLineEndLf();
        return;
      }
    }
  }
};

// How a run over the given kelb.in must end: either the two answer values,
// or the run-time error code that ends it.
struct ExpectedRun {
  bool succeeds = false;
  std::int32_t count = 0;
  std::int32_t cost = 0;
  std::uint16_t errorCode = 0;
};

inline std::int32_t wrapped(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

inline ExpectedRun referenceRun(std::string_view kelbIn) {
  ReferenceInput input{kelbIn};
  const std::int32_t itemCount = input.readInteger();
  const std::int32_t costLimit = input.readInteger();
  input.skipLine();
  if (input.code != 0) return {false, 0, 0, input.code};
  // The tables hold entries 0 to 5000 only.
  if (itemCount < 0 || itemCount > 5000) return {false, 0, 0, 201};

  std::vector<std::int32_t> cost(static_cast<std::size_t>(itemCount) + 1, 50001);
  std::vector<std::int32_t> best(cost);
  cost[0] = 0;
  best[0] = 0;
  for (std::int32_t j = 1; j <= itemCount; ++j) {
    const std::int32_t value = input.readInteger();
    input.skipLine();
    if (input.code != 0) return {false, 0, 0, input.code};
    // Downwards: entry i - 1 still holds its value from before this item.
    for (std::int32_t i = j; i >= 1; --i) {
      const std::int32_t passedOver = wrapped(std::int64_t{cost[i]} + 1);
      const std::int32_t chosen = wrapped(std::int64_t{cost[i - 1]} + value);
      cost[i] = passedOver < chosen ? passedOver : chosen;
      if (best[i] > cost[i]) best[i] = cost[i];
    }
    cost[0] = wrapped(std::int64_t{cost[0]} + 1);
  }

  std::int32_t i = itemCount;
  while (i >= 0 && best[i] > costLimit) --i;
  // Only a negative limit can pass entry 0, which holds 0.
  if (i < 0) return {false, 0, 0, 201};
  return {true, i, best[i], 0};
}

}  // namespace kelb::fuzz
