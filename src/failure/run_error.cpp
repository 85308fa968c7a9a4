#include "failure/run_error.h"

#include "failure/process_state.h"
#include "failure/report_format.h"
#include "failure/startup.h"
#include "platform/exception_filter.h"
#include "platform/process_services.h"
#include "textio/process_state.h"
#include "textio/text_writer.h"

namespace kelb {
namespace {

// Frame pointers are kept everywhere, so the caller's frame is the link saved
// in this function's own frame.
[[gnu::always_inline]] inline const Frame* callerFrameOf(const void* ownFrame) {
  return static_cast<const Frame*>(ownFrame)->callerFrame;
}

void writePlainErrorReport() {
  writeText(reportOutput, "Runtime error ", 0);
  writeText(reportOutput, formatDecimal(errorCode).view(), 0);
  writeText(reportOutput, " at 0x", 0);
  writeText(reportOutput, formatHex8(errorAddress).view(), 0);
  writeLineEnd(reportOutput);
  writeText(reportOutput, formatTraceLine(errorAddress).view(), 0);
  writeLineEnd(reportOutput);
  dumpFrames(reportOutput, errorFrame);
  writeLineEnd(reportOutput);
}

}  // namespace

void checkIo() {
  if (ioResult == 0) return;
  const std::uint16_t code = ioResult;
  ioResult = 0;
  runError(code, __builtin_return_address(0), callerFrameOf(__builtin_frame_address(0)));
}

void raiseRangeError() { runError(201, __builtin_return_address(0), callerFrameOf(__builtin_frame_address(0))); }

void runError(std::uint16_t code, CodeAddress address, const Frame* frame) {
  if (runErrorHook != nullptr) {
    runErrorHook(code, address, frame);
    __builtin_unreachable();
  }
  errorCode = code;
  exitCode = code;
  errorAddress = address;
  errorFrame = frame;
  endProgram();
}

void haltProgram(std::uint8_t code) {
  exitCode = code;
  endProgram();
}

void endProgram() {
  undoStartup();
  if (errorAddress != nullptr) writePlainErrorReport();
  platform::SetUnhandledExceptionFilter(nullptr);
  platform::ExitProcess(exitCode);
}

}  // namespace kelb
