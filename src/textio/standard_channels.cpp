#include "textio/standard_channels.h"

#include "platform/file_services.h"
#include "textio/io_result.h"
#include "textio/textio_internal.h"

namespace kelb {

StandardHandles standard_channels_state::handles;

namespace {

using standard_channels_state::handles;

bool consoleMode = false;

TextChannel standardInput;
TextChannel standardOutput;
TextChannel reportChannel;
TextChannel standardError;

void openOnHandle(TextChannel& channel, platform::Handle handle, ChannelMode mode, bool flushEachLine) {
  assignName(channel, "");
  channel.handle = handle;
  channel.mode = mode;
  channel.flushEachLine = flushEachLine;
}

}  // namespace

void setConsoleMode(bool on) { consoleMode = on; }

void openStandardChannels() {
  handles.input = platform::GetStdHandle(platform::std_handle::INPUT);
  handles.output = platform::GetStdHandle(platform::std_handle::OUTPUT);
  handles.error = platform::GetStdHandle(platform::std_handle::ERROR_OUTPUT);
  // Only the report channel is ever written. The other three are set up all
  // the same: start-up opens all four standard channels on either backend,
  // and they are where console input and output would go.
  if (consoleMode) {
    openOnHandle(standardInput, handles.input, ChannelMode::Input, false);
    openOnHandle(standardOutput, handles.output, ChannelMode::Output, true);
    openOnHandle(reportChannel, handles.output, ChannelMode::Output, true);
    openOnHandle(standardError, handles.error, ChannelMode::Output, true);
  }
  clearIoResult();
  setLastOsError(0);
}

const StandardHandles& standardHandles() { return handles; }

TextChannel& reportOutput() { return reportChannel; }

}  // namespace kelb
