#include "textio/text_channel.h"

#include <algorithm>

#include "platform/file_services.h"
#include "platform/windows_errors.h"
#include "textio/io_result.h"
#include "textio/standard_channels.h"

namespace kelb {
namespace {

using platform::DWORD;
using platform::Handle;

void recordLastOsError() {
  setLastOsError(platform::GetLastError());
  mapOsError();
}

// Consoles and other character devices are shared with the rest of the
// system and are never closed.
void closeOsHandle(Handle handle) {
  if (!isCharDevice(handle)) platform::CloseHandle(handle);
}

void openOsFile(TextChannel& channel, ChannelMode direction) {
  std::replace(channel.name, channel.name + channel.nameLength, '/', '\\');
  channel.handle = platform::handle_value::INVALID;
  if (channel.nameLength == 0) {
    channel.handle = direction == ChannelMode::Input ? standardHandles().input : standardHandles().output;
    return;
  }
  if (channel.nameLength > MAX_NAME_LENGTH) {
    // Never cut a name: a shortened one could name some other file.
    setLastOsError(platform::windows_error::PATH_NOT_FOUND);
    mapOsError();
    return;
  }
  const bool reading = direction == ChannelMode::Input;
  const DWORD access = reading ? platform::file_access::READ : platform::file_access::WRITE;
  const DWORD disposition =
      reading ? platform::file_disposition::EXISTING_ONLY : platform::file_disposition::CREATE_OR_TRUNCATE;
  channel.handle = platform::CreateFileA(channel.name, access, 0, true, disposition, platform::file_attribute::NORMAL);
  // Windows never hands out 0 for a file, and some of its failed opens give 0
  // instead of INVALID_HANDLE_VALUE. The POSIX backend never returns 0: that
  // descriptor is standard input.
  if (channel.handle == 0 || channel.handle == platform::handle_value::INVALID) recordLastOsError();
}

void openChannel(TextChannel& channel, ChannelMode direction) {
  if (ioResult() != 0) return;
  if (channel.mode == ChannelMode::Unassigned) {
    setIoResult(run_error::FILE_NOT_ASSIGNED);
    return;
  }
  if (channel.mode == ChannelMode::Input || channel.mode == ChannelMode::Output) {
    closeChannel(channel);
    // The close has released the old handle and left the channel Closed; a
    // failure there stands, and no new file is opened behind it.
    if (ioResult() != 0) return;
  }
  channel.mode = direction;
  channel.bufferPos = channel.bufferEnd = 0;
  openOsFile(channel, direction);
  channel.flushEachLine = direction == ChannelMode::Output && ioResult() == 0 && isCharDevice(channel.handle);
  if (ioResult() != 0) channel.mode = ChannelMode::Closed;
}

}  // namespace

void assignName(TextChannel& channel, std::string_view name) {
  channel.mode = ChannelMode::Closed;
  channel.handle = platform::handle_value::INVALID;
  channel.bufferPos = channel.bufferEnd = 0;
  channel.flushEachLine = false;
  std::fill(std::begin(channel.buffer), std::end(channel.buffer), 0);
  channel.nameLength = std::min(name.size(), MAX_NAME_LENGTH + 1);
  std::fill(std::begin(channel.name), std::end(channel.name), '\0');
  std::copy_n(name.data(), std::min(name.size(), MAX_NAME_LENGTH), channel.name);
}

void openRead(TextChannel& channel) { openChannel(channel, ChannelMode::Input); }

void openWrite(TextChannel& channel) { openChannel(channel, ChannelMode::Output); }

void closeChannel(TextChannel& channel) {
  if (ioResult() != 0) return;
  if (channel.mode != ChannelMode::Input && channel.mode != ChannelMode::Output) {
    setIoResult(run_error::FILE_NOT_OPEN);
    return;
  }
  if (channel.mode == ChannelMode::Output) flushBuffer(channel);
  if (!standardHandles().contains(channel.handle)) {
    closeOsHandle(channel.handle);
    channel.handle = platform::handle_value::INVALID;
  }
  channel.mode = ChannelMode::Closed;
  channel.bufferPos = channel.bufferEnd = 0;
}

void refillBuffer(TextChannel& channel) {
  DWORD count = 0;
  if (isCharDevice(channel.handle)) {
    // A console delivers one typed line per read; waiting for a full buffer
    // would block the reader.
    if (!platform::ReadFile(channel.handle, channel.buffer, CHANNEL_BUFFER_SIZE, &count)) recordLastOsError();
  } else {
    for (;;) {
      DWORD n = 0;
      if (!platform::ReadFile(channel.handle, channel.buffer + count, CHANNEL_BUFFER_SIZE - count, &n)) {
        // A pipe whose writer has gone has simply ended. Windows says so with
        // ERROR_BROKEN_PIPE; a POSIX pipe reads 0 bytes instead, so the POSIX
        // backend never gives this number.
        if (platform::GetLastError() != platform::windows_error::BROKEN_PIPE) recordLastOsError();
        break;
      }
      count += n;
      if (count == CHANNEL_BUFFER_SIZE || n == 0) break;
    }
  }
  channel.bufferEnd = static_cast<std::int32_t>(count);
  channel.bufferPos = 0;
}

// Bytes that did not go out are DISK_FULL, whatever WriteFile said about
// them, so that a full disk reads the same however the system reports it
// (ERROR_DISK_FULL, a short count, a write fault); only with nothing pending
// does the system's own error stand.
void flushBuffer(TextChannel& channel) {
  const auto pending = static_cast<DWORD>(channel.bufferPos);
  DWORD done = 0;
  do {
    DWORD n = 0;
    if (!platform::WriteFile(channel.handle, channel.buffer + done, pending - done, &n)) {
      recordLastOsError();
      break;
    }
    done += n;
    if (n == 0) break;
  } while (done != pending);
  if (done != pending) setIoResult(run_error::DISK_FULL);
  channel.bufferPos = 0;
}

bool isCharDevice(platform::Handle handle) { return platform::GetFileType(handle) == platform::file_type::CHARACTER; }

}  // namespace kelb
