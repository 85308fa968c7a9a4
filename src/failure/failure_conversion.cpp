#include "failure/failure_conversion.h"

#include "failure/process_state.h"
#include "failure/report_format.h"
#include "failure/run_error.h"
#include "textio/process_state.h"
#include "textio/text_writer.h"

namespace kelb {
namespace {

// Out-of-memory and invalid-pointer errors raise the failures made at
// start-up, so that reporting them needs no memory.
Failure* sharedFailureFor(std::uint16_t code) {
  switch (code) {
    case 1:
    case 203: return outOfMemoryFailure ? &*outOfMemoryFailure : nullptr;
    case 204: return invalidPointerFailure ? &*invalidPointerFailure : nullptr;
    default:  return nullptr;
  }
}

[[noreturn]] void convertRunError(std::uint16_t code, CodeAddress address, const Frame* frame) {
  if (Failure* shared = sharedFailureFor(code)) raiseFailure(*shared, address, frame);
  Failure failure = failureFromCode(code);
  raiseFailure(failure, address, frame);
}

void writeLine(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  writeText(reportOutput, a, 0);
  writeText(reportOutput, b, 0);
  writeText(reportOutput, c, 0);
  writeLineEnd(reportOutput);
}

}  // namespace

void installFailureConversion() {
  topLevelHandler = reportUnhandledFailure;
  outOfMemoryFailure = failureFromCode(1);
  invalidPointerFailure = failureFromCode(204);
  runErrorHook = convertRunError;
}

void removeFailureConversion() {
  runErrorHook = nullptr;
  invalidPointerFailure.reset();
  outOfMemoryFailure.reset();
  topLevelHandler = nullptr;
}

void raiseFailure(Failure& failure, CodeAddress address, const Frame* frame) {
  failure.failureAddress = address;
  failure.failureFrame = frame;
  if (topLevelHandler == nullptr) haltProgram(UNHANDLED_EXIT_CODE);
  topLevelHandler(failure);
  __builtin_unreachable();
}

void reportUnhandledFailure(Failure& failure) {
  // Reached again only through a check of a report line that failed: standard
  // output is gone, and another report would fail the same way.
  if (reportInProgress) haltProgram(UNHANDLED_EXIT_CODE);
  reportInProgress = true;

  writeLine("An unhandled exception occurred at 0x", formatHex8(failure.failureAddress).view(), " :");
  CHECK_IO();
  writeLine(failure.kind->name, " : ", failure.message.view());
  CHECK_IO();
  writeLine(formatTraceLine(failure.failureAddress).view());
  CHECK_IO();
  dumpFrames(reportOutput, failure.failureFrame);
  writeLine({});
  CHECK_IO();
  haltProgram(UNHANDLED_EXIT_CODE);
}

}  // namespace kelb
