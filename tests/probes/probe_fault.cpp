// Entered exactly as kelb is, runs the start-up list and then faults as its
// first argument asks, so that the tests see how each kind of fault ends.
//
//   probe_fault <fault> [record-fpu | pending-io | no-descriptor-free]
//
// no-descriptor-free (Linux only) lowers the descriptor limit to the three
// standard descriptors before the process entry, so that /proc cannot be read
// there.
//
// record-fpu writes fpu.txt: the floating-point control word the routine was
// entered with (x87's, FPCR on arm64, each processor's own control register
// elsewhere), and the control and status words at the moment the run-time
// error is raised. Before the fault it loads a control word of its own
// (rounding toward zero), so that the words at the error show whether the
// fault path reset the unit.
#include "probes/probe_fault.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/item_pass/item_pass.h"
#include "driver/process_entry.h"
#include "failure/failure_testing.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "textio/io_result.h"

namespace {

int argumentCount = 0;
char** arguments = nullptr;

// In the page that no process maps.
constexpr std::uintptr_t BAD_ADDRESS = 16;

volatile int sink = 0;
kelb::CostTables* volatile probeBadTables = reinterpret_cast<kelb::CostTables*>(BAD_ADDRESS);

std::uint32_t entryControlWord = 0;
kelb::RunErrorHook convertRunError = nullptr;

void recordFpuThenConvert(std::uint16_t code, kelb::CodeAddress address, const kelb::Frame* frame) {
  const probe::FloatingPointWords atError = probe::floatingPointWords();
  char text[64];
  std::snprintf(text, sizeof text, "entry %04X\nerror %04X %04X\n", entryControlWord, atError.control, atError.status);
  probe::writeWholeFile("fpu.txt", text);
  convertRunError(code, address, frame);
}

bool argumentIs(int index, const char* text) {
  return argumentCount > index && std::strcmp(arguments[index], text) == 0;
}

}  // namespace

// Named in C, so that the tests find them in the symbol table.
extern "C" {

int* volatile probeBadPointer = reinterpret_cast<int*>(BAD_ADDRESS);

#pragma GCC diagnostic ignored "-Winfinite-recursion"
// The addition after the call keeps it from becoming a jump, and the
// volatile padding from being optimised away.
[[gnu::noinline]] int recurseWithoutEnd(int depth) {
  volatile char padding[64];
  padding[0] = static_cast<char>(depth);
  return recurseWithoutEnd(depth + 1) + padding[0];
}

[[gnu::noinline]] void recurse() { sink = recurseWithoutEnd(0); }

// The item pass given tables where no memory is: it faults in the kernel
// the processor runs.
[[gnu::noinline]] void passItemsThroughBadPointer() {
  static const std::int32_t values[] = {1, 2, 3};
  kelb::applyItems(*probeBadTables, values, 3);
}

}  // extern "C"

namespace {

constexpr probe::FaultMode sharedFaults[] = {
    {"read-bad-pointer", readThroughBadPointer},           {"write-bad-pointer", writeThroughBadPointer},
    {"item-pass-bad-pointer", passItemsThroughBadPointer}, {"stack-overflow", recurse},
    {"illegal-instruction", executeIllegalInstruction},    {"privileged-instruction", executePrivilegedInstruction},
};

}  // namespace

extern "C" [[gnu::noinline]] void probeRoutine() {
  entryControlWord = probe::floatingPointWords().control;
  kelb::runStartup();
  if (argumentIs(2, "record-fpu")) {
    convertRunError = kelb::runErrorHook();
    kelb::setRunErrorHook(recordFpuThenConvert);
    probe::loadProbeFloatingPointControl();
  }
  // A fault between a failing channel operation and its check.
  if (argumentIs(2, "pending-io")) kelb::setIoResult(kelb::run_error::INVALID_INPUT);
  // Run from here, with no frame between: the reports walk from the faulting
  // routine straight into this one.
  using FaultModes = std::span<const probe::FaultMode>;
  for (const FaultModes modes : {FaultModes(sharedFaults), probe::cpuFaults(), probe::systemFaults()})
    for (const probe::FaultMode& mode : modes)
      if (argumentIs(1, mode.name)) mode.run();
  kelb::endProgram();
}

int main(int argc, char** argv) {
  argumentCount = argc;
  arguments = argv;
  if (!probe::prepareProcess(argc, argv)) return 127;
  kelb::processEntry(probeRoutine);
}
