// The text forms both reports share: eight-digit addresses, trace lines and
// the walk over the frame chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failure/code_location.h"
#include "textio/text_channel.h"

namespace kelb {

// The most frames a walk visits, each giving one trace line, to a character
// device and to anything else.
inline constexpr int MAX_DEVICE_TRACE_LINES = 9;
inline constexpr int MAX_TRACE_LINES = 257;

template <std::size_t N>
struct FixedText {
  char bytes[N] = {};
  std::string_view view() const { return {bytes, N}; }
};

// Upper-case hexadecimal, eight digits.
FixedText<8> formatHex8(std::uint32_t value);

// Upper-case hexadecimal of the address's low 32 bits.
FixedText<8> formatHex8(CodeAddress address);

// "  0x" and the address in eight digits.
FixedText<12> formatTraceLine(CodeAddress address);

// One trace line per frame, innermost first, the return address saved in each
// (none for a frame whose return address is null). The walk stops at a frame
// it cannot read (a null link, or one off the main thread's stack), at a link
// that does not lead higher up the stack, and after MAX_DEVICE_TRACE_LINES
// frames to a character device or MAX_TRACE_LINES to anything else.
void dumpFrames(TextChannel& channel, const Frame* frame);

}  // namespace kelb
