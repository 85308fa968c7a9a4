#include "failure/report_format.h"

#include <cstring>

#include "platform/process_services.h"
#include "textio/text_writer.h"

namespace kelb {
namespace {

std::uint32_t low32(CodeAddress address) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)); }

// A frame pointer left by code without frame pointers can hold anything; the
// walk reads only aligned frames on the main thread's stack.
bool canRead(const Frame* frame) {
  const auto at = reinterpret_cast<std::uintptr_t>(frame);
  return at % alignof(Frame) == 0 && platform::recordedStackBounds().contains(at, sizeof(Frame));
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
  const bool device = isCharDevice(channel.handle);
  auto previous = reinterpret_cast<std::intptr_t>(frame) - 1;
  int count = 0;
  while (reinterpret_cast<std::intptr_t>(frame) > previous) {
    if (frame != nullptr && !canRead(frame)) break;
    const CodeAddress returnAddress = frame != nullptr ? frame->returnAddress : nullptr;
    if (returnAddress != nullptr) {
      writeText(channel, formatTraceLine(returnAddress).view(), 0);
      writeLineEnd(channel);
    }
    ++count;
    if (count > MAX_DEVICE_FRAMES && device) break;
    if (count > MAX_DUMP_FRAMES) break;
    previous = reinterpret_cast<std::intptr_t>(frame);
    frame = frame != nullptr ? frame->callerFrame : nullptr;
  }
}

}  // namespace kelb
