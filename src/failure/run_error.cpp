#include "failure/run_error.h"

#include "failure/failure_internal.h"
#include "failure/report_format.h"
#include "failure/run_error_code.h"
#include "failure/startup.h"
#include "platform/exception_filter.h"
#include "platform/process_services.h"
#include "textio/io_result.h"
#include "textio/standard_channels.h"
#include "textio/text_writer.h"

namespace kelb {

RunErrorHook run_error_state::hook = nullptr;

namespace {

using run_error_state::hook;

// The exit state, and the error that endProgram reports when no hook took it.
std::uint16_t exitCode = 0;
std::uint16_t errorCode = 0;
// Also decides whether endProgram reports: haltProgram does not set it, so a halt alone writes no
// report.
CodeAddress errorAddress = nullptr;
const Frame* errorFrame = nullptr;

// Frame pointers are kept everywhere, so the caller's frame is the link saved
// in this function's own frame.
[[gnu::always_inline]] inline const Frame* callerFrameOf(const void* ownFrame) { return callerOf(frameAt(ownFrame)); }

// Code 201 at 0x0040A1B2 gives "Runtime error 201 at 0x0040A1B2", then that address again as the
// first trace line, since the frames hold only return addresses.
void writePlainErrorReport() {
  TextChannel& out = reportOutput();
  writeText(out, "Runtime error ", 0);
  writeText(out, formatDecimal(errorCode).view(), 0);
  writeText(out, " at 0x", 0);
  writeText(out, formatHex8(errorAddress).view(), 0);
  writeLineEnd(out);
  writeText(out, formatTraceLine(errorAddress).view(), 0);
  writeLineEnd(out);
  dumpFrames(out, errorFrame);
  writeLineEnd(out);
}

}  // namespace

void setRunErrorHook(RunErrorHook replacement) { hook = replacement; }

void checkIo() {
  const std::uint16_t code = takeIoResult();
  if (code == 0) return;
  runError(code, __builtin_return_address(0), callerFrameOf(__builtin_frame_address(0)));
}

void raiseRangeError() {
  runError(run_error::RANGE_CHECK, __builtin_return_address(0), callerFrameOf(__builtin_frame_address(0)));
}

void runError(std::uint16_t code, CodeAddress address, const Frame* frame) {
  if (hook != nullptr) {
    hook(code, address, frame);
    // The hook must not return: reaching this point is undefined behaviour.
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
