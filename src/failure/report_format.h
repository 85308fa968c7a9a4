// The text forms both reports share: eight-digit addresses, trace lines and
// the walk over the frame chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failure/code_location.h"
#include "textio/text_channel.h"

namespace kelb {

// A walk tests its count after writing a line, so these let 9 and 257 lines
// through.
inline constexpr int MAX_DEVICE_FRAMES = 8;
inline constexpr int MAX_DUMP_FRAMES = 256;

template <std::size_t N>
struct FixedText {
  char bytes[N] = {};
  std::string_view view() const { return {bytes, N}; }
};

// Upper-case hexadecimal; an address is taken as its low 32 bits.
FixedText<8> formatHex8(std::uint32_t value);
FixedText<8> formatHex8(CodeAddress address);

// "  0x" and the address in eight digits.
FixedText<12> formatTraceLine(CodeAddress address);

// One trace line per frame, innermost first, the return address saved in each.
// The walk stops at a null link, at a link that does not lead higher up the
// main thread's stack, and after 9 lines to a character device or 257 lines
// to anything else.
void dumpFrames(TextChannel& channel, const Frame* frame);

}  // namespace kelb
