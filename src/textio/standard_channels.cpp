#include "textio/standard_channels.h"

#include "platform/file_services.h"
#include "textio/process_state.h"

namespace kelb {
namespace {

void openOnHandle(TextChannel& channel, platform::Handle handle, ChannelMode mode, bool flushEachLine) {
  assignName(channel, "");
  channel.handle = handle;
  channel.mode = mode;
  channel.flushEachLine = flushEachLine;
}

}  // namespace

void openStandardChannels() {
  stdInputHandle = platform::GetStdHandle(platform::STD_INPUT_HANDLE);
  stdOutputHandle = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
  stdErrorHandle = platform::GetStdHandle(platform::STD_ERROR_HANDLE);
  // Only reportOutput is ever written. The other three are opened all the
  // same: they are the program's standard files on either backend, and code
  // that reads or writes them must find them open rather than fail with 103.
  if (consoleMode) {
    openOnHandle(standardInput, stdInputHandle, ChannelMode::Input, false);
    openOnHandle(standardOutput, stdOutputHandle, ChannelMode::Output, true);
    openOnHandle(reportOutput, stdOutputHandle, ChannelMode::Output, true);
    openOnHandle(standardError, stdErrorHandle, ChannelMode::Output, true);
  }
  ioResult = 0;
  lastOsError = 0;
}

}  // namespace kelb
