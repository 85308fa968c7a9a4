// The standard handles and the four standard channels on them: standard
// input, standard output, the report output (standard output too) and
// standard error.
#pragma once

#include "platform/windows_types.h"
#include "textio/text_channel.h"

namespace kelb {

// Set at process entry, before start-up: a console program opens its standard
// channels, anything else leaves them unassigned.
void setConsoleMode(bool on);

// Captures the standard handles once and opens the standard channels on them
// without any OS call. Clears the pending code and the OS error.
void openStandardChannels();

struct StandardHandles {
  platform::Handle input = platform::handle_value::INVALID;
  platform::Handle output = platform::handle_value::INVALID;
  platform::Handle error = platform::handle_value::INVALID;
  bool contains(platform::Handle handle) const { return handle == input || handle == output || handle == error; }
};

// The handles openStandardChannels captured: a channel bound to the empty name
// opens on them, and no channel closes them.
const StandardHandles& standardHandles();

// Where both failure reports are written.
TextChannel& reportOutput();

}  // namespace kelb
