#include "driver/process_entry.h"

#include "platform/process_services.h"
#include "textio/process_state.h"

namespace kelb {

void processEntry(void (*routine)()) {
  consoleMode = true;
  platform::ignoreWriteSignals();
  platform::recordStackSegment();
  enterWithNullFrameLink(routine);
}

}  // namespace kelb
