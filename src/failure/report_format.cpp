#include "failure/report_format.h"

#include <cstring>

#include "platform/stack_bounds.h"
#include "textio/text_writer.h"

namespace kelb {
namespace {

std::uint32_t low32(CodeAddress address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

// A frame pointer left by code without frame pointers can hold anything; the
// walk reads only aligned frames on the main thread's stack.
bool canRead(const Frame* frame) {
  const auto at = reinterpret_cast<std::uintptr_t>(frame);
  return frame != nullptr && at % alignof(Frame) == 0 && platform::recordedStackBounds().contains(at, sizeof(Frame));
}

// The stack grows down: every caller's frame lies above its callee's.
bool isHigher(const Frame* caller, const Frame* frame) {
  return reinterpret_cast<std::uintptr_t>(caller) > reinterpret_cast<std::uintptr_t>(frame);
}

}  // namespace

FixedText<8> formatHex8(std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  FixedText<8> text;
  for (int i = 7; i >= 0; --i) {
    text.bytes[i] = digits[value & 0xFu];
    value >>= 4;
  }
  return text;
}

FixedText<8> formatHex8(CodeAddress address) { return formatHex8(low32(address)); }

FixedText<12> formatTraceLine(CodeAddress address) {
  FixedText<12> text;
  std::memcpy(text.bytes, "  0x", 4);
  std::memcpy(text.bytes + 4, formatHex8(address).bytes, 8);
  return text;
}

void dumpFrames(TextChannel& channel, const Frame* frame) {
  const int limit = isCharDevice(channel.handle) ? MAX_DEVICE_TRACE_LINES : MAX_TRACE_LINES;
  for (int count = 0; count < limit && canRead(frame); ++count) {
    if (frame->returnAddress != nullptr) {
      writeText(channel, formatTraceLine(frame->returnAddress).view(), 0);
      writeLineEnd(channel);
    }
    if (!isHigher(callerOf(frame), frame)) break;
    frame = callerOf(frame);
  }
}

}  // namespace kelb
