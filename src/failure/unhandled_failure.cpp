#include "failure/unhandled_failure.h"

#include <optional>

#include "failure/failure_internal.h"
#include "failure/report_format.h"
#include "failure/run_error.h"
#include "failure/run_error_code.h"
#include "textio/standard_channels.h"
#include "textio/text_writer.h"

namespace kelb {

TopLevelHandler unhandled_failure_state::handler = nullptr;
std::optional<Failure> unhandled_failure_state::outOfMemory;
std::optional<Failure> unhandled_failure_state::invalidPointer;

namespace {

using namespace unhandled_failure_state;

bool reportInProgress = false;

// Out-of-memory and invalid-pointer errors raise the failures made at
// start-up: every occurrence of one of their codes raises the same object,
// with the latest address and frame, so a top-level handler sees one object
// per code for the whole run, as where a failure made after memory ran out
// could not be made at all. Here no failure needs memory to be made: each is
// a fixed-size value.
Failure* sharedFailureFor(std::uint16_t code) {
  // clang-format off
  switch (code) {
    case run_error::OUT_OF_MEMORY:
    case run_error::HEAP_OVERFLOW:   return pointerOrNull(outOfMemory);
    case run_error::INVALID_POINTER: return pointerOrNull(invalidPointer);
    default:                         return nullptr;
  }
  // clang-format on
}

// Nothing catches a failure, so raising hands it straight to the top level.
[[noreturn]] void raiseFailure(Failure& failure, CodeAddress address, const Frame* frame) {
  failure.failureAddress = address;
  failure.failureFrame = frame;
  if (handler == nullptr) haltProgram(UNHANDLED_EXIT_CODE);
  handler(failure);
  __builtin_unreachable();
}

[[noreturn]] void convertRunError(std::uint16_t code, CodeAddress address, const Frame* frame) {
  if (Failure* shared = sharedFailureFor(code)) raiseFailure(*shared, address, frame);
  Failure failure = failureFromCode(code);
  raiseFailure(failure, address, frame);
}

void writeLine(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  TextChannel& out = reportOutput();
  writeText(out, a, 0);
  writeText(out, b, 0);
  writeText(out, c, 0);
  writeLineEnd(out);
}

}  // namespace

void installFailureConversion() {
  handler = reportUnhandledFailure;
  outOfMemory = failureFromCode(run_error::OUT_OF_MEMORY);
  invalidPointer = failureFromCode(run_error::INVALID_POINTER);
  setRunErrorHook(convertRunError);
}

void removeFailureConversion() {
  setRunErrorHook(nullptr);
  invalidPointer.reset();
  outOfMemory.reset();
  handler = nullptr;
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
  dumpFrames(reportOutput(), failure.failureFrame);
  writeLine({});
  CHECK_IO();
  haltProgram(UNHANDLED_EXIT_CODE);
}

}  // namespace kelb
