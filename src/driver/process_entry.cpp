/*
 * Prepares the process step by step, then enters the routine for good. All set-up has to come
 * before that last call, because control does not come back here.
 */
#include "driver/process_entry.h"

#include "failure/processor_faults.h"
#include "platform/exception_filter.h"
#include "platform/process_services.h"
#include "platform/stack_bounds.h"
#include "textio/standard_channels.h"

namespace kelb {

void processEntry(void (*routine)()) {
  platform::suppressErrorDialogs();
  setConsoleMode(true);
  platform::ignoreWriteSignals();
  platform::SetUnhandledExceptionFilter(processFaultFilter);
  platform::recordStackSegment();
  resetFloatingPoint();
  enterWithNullFrameLink(routine);
}

}  // namespace kelb
