// A named, buffered, one-way text file over one OS handle. Operations never
// stop the program: a failure is recorded as the pending I/O result
// (textio/io_result.h), and every operation but assignName does nothing while
// a code is pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/windows_types.h"

namespace kelb {

inline constexpr std::size_t CHANNEL_BUFFER_SIZE = 256;
inline constexpr std::size_t MAX_NAME_LENGTH = 255;

enum class ChannelMode { Unassigned, Closed, Input, Output };

struct TextChannel {
  // Room for the longest name and its terminating null. A longer name keeps
  // only its first MAX_NAME_LENGTH bytes here; nameLength, one more than the
  // limit, remembers that it was too long, so that opening refuses it
  // instead of opening the cut name.
  char name[MAX_NAME_LENGTH + 2] = {};
  std::size_t nameLength = 0;
  ChannelMode mode = ChannelMode::Unassigned;
  platform::Handle handle = platform::handle_value::INVALID;
  unsigned char buffer[CHANNEL_BUFFER_SIZE] = {};
  std::int32_t bufferPos = 0;
  std::int32_t bufferEnd = 0;
  bool flushEachLine = false;

  TextChannel() = default;
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;
};

void assignName(TextChannel& channel, std::string_view name);
void openRead(TextChannel& channel);
void openWrite(TextChannel& channel);
void closeChannel(TextChannel& channel);
void refillBuffer(TextChannel& channel);
void flushBuffer(TextChannel& channel);

bool isCharDevice(platform::Handle handle);

}  // namespace kelb
