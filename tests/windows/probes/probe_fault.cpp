// kelb.exe's fault probe: entered exactly as kelb.exe is, runs the start-up
// list and then faults as its first argument asks, so that the tests see how
// each Windows exception ends.
//
//   probe_fault.exe <fault> [record-fpu | pending-io]
//
// record-fpu writes fpu.txt: the x87 control word the routine was entered
// with, and the control and status words at the moment the run-time error is
// raised. Before the fault it loads a control word of its own (rounding
// toward zero), so that the words at the error show whether the fault path
// reinitialised the unit.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/process_entry.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "textio/io_result.h"
#include "textio/run_error_code.h"

// After kelb's headers: windows.h defines their constants as macros.
#include <windows.h>

// The faulting functions are written out in assembly, each with its own frame
// and a global label on the instruction that faults, so that a test can tell
// from the symbol table where each report must point.
extern "C" {
int* volatile probeBadPointer = reinterpret_cast<int*>(16);
volatile int probeZero = 0;
void readThroughBadPointer();
void writeThroughBadPointer();
void divideIntegerByZero();
void divideX87ByZero();
void executeIllegalInstruction();
void executePrivilegedInstruction();
void executeBreakpoint();
}

__asm__(R"(
        .text
        .macro  faulting name
        .globl  _\name
        .def    _\name; .scl 2; .type 32; .endef
_\name:
        pushl   %ebp
        movl    %esp, %ebp
        .endm
        .macro  endFaulting
        popl    %ebp
        ret
        .endm
        .macro  faultsHere name
        .globl  _\name\()_fault
_\name\()_fault:
        .endm

        faulting readThroughBadPointer
        movl    _probeBadPointer, %eax
        faultsHere readThroughBadPointer
        movl    (%eax), %eax
        endFaulting

        faulting writeThroughBadPointer
        movl    _probeBadPointer, %eax
        faultsHere writeThroughBadPointer
        movl    $1, (%eax)
        endFaulting

        faulting divideIntegerByZero
        movl    _probeZero, %ecx
        movl    $1000, %eax
        cltd
        faultsHere divideIntegerByZero
        idivl   %ecx
        endFaulting

        # With zero divide unmasked the x87 unit raises the fault only at its
        # next waiting instruction; Windows names the instruction that caused
        # it, which the unit keeps (its error offset).
        faulting divideX87ByZero
        fldz
        fld1
        faultsHere divideX87ByZero
        fdiv    %st(1), %st
        fwait
        fstp    %st(0)
        fstp    %st(0)
        endFaulting

        faulting executeIllegalInstruction
        faultsHere executeIllegalInstruction
        ud2
        endFaulting

        # Not allowed in user mode.
        faulting executePrivilegedInstruction
        faultsHere executePrivilegedInstruction
        hlt
        endFaulting

        # EXCEPTION_BREAKPOINT has no row in the fault table.
        faulting executeBreakpoint
        faultsHere executeBreakpoint
        int3
        endFaulting
)");

namespace {

int argumentCount = 0;
char** arguments = nullptr;

volatile int sink = 0;

constexpr std::uint16_t PROBE_CONTROL_WORD = 0x1F32;
std::uint16_t entryControlWord = 0;
kelb::RunErrorHook convertRunError = nullptr;

std::uint16_t controlWord() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

std::uint16_t statusWord() {
  std::uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}

void recordFpuThenConvert(std::uint16_t code, kelb::CodeAddress address, const kelb::Frame* frame) {
  if (std::FILE* file = std::fopen("fpu.txt", "w")) {
    std::fprintf(file, "entry %04X\nerror %04X %04X\n", entryControlWord, controlWord(), statusWord());
    std::fclose(file);
  }
  convertRunError(code, address, frame);
}

DWORD WINAPI faultingThread(void*) {
  writeThroughBadPointer();
  return 0;
}

bool argumentIs(int index, const char* text) { return argumentCount > index && std::strcmp(arguments[index], text) == 0; }

}  // namespace

extern "C" {

#pragma GCC diagnostic ignored "-Winfinite-recursion"
// The addition after the call keeps it from becoming a jump, and the
// volatile padding from being optimised away.
[[gnu::noinline]] int recurseWithoutEnd(int depth) {
  volatile char padding[64];
  padding[0] = static_cast<char>(depth);
  return recurseWithoutEnd(depth + 1) + padding[0];
}

[[gnu::noinline]] void recurse() { sink = recurseWithoutEnd(0); }

[[gnu::noinline]] void faultOnSecondThread() {
  const HANDLE thread = ::CreateThread(nullptr, 0, faultingThread, nullptr, 0, nullptr);
  if (thread != nullptr) ::WaitForSingleObject(thread, INFINITE);
}

struct FaultMode {
  const char* name;
  void (*run)();
};

const FaultMode modes[] = {
    {"read-bad-pointer", readThroughBadPointer},
    {"write-bad-pointer", writeThroughBadPointer},
    {"integer-divide", divideIntegerByZero},
    {"x87-divide", divideX87ByZero},
    {"stack-overflow", recurse},
    {"illegal-instruction", executeIllegalInstruction},
    {"privileged-instruction", executePrivilegedInstruction},
    {"breakpoint", executeBreakpoint},
    {"second-thread", faultOnSecondThread},
};

// Named in C, so that the tests find it in the symbol table.
[[gnu::noinline]] void probeRoutine() {
  entryControlWord = controlWord();
  kelb::runStartup();
  if (argumentIs(2, "record-fpu")) {
    convertRunError = kelb::runErrorHook();
    kelb::setRunErrorHook(recordFpuThenConvert);
    const std::uint16_t word = PROBE_CONTROL_WORD;
    __asm__ volatile("fldcw %0" : : "m"(word));
  }
  // A fault between a failing channel operation and its check.
  if (argumentIs(2, "pending-io")) kelb::setIoResult(kelb::run_error::INVALID_INPUT);
  for (const FaultMode& mode : modes)
    if (argumentIs(1, mode.name)) mode.run();
  kelb::endProgram();
}

}  // extern "C"

int main(int argc, char** argv) {
  argumentCount = argc;
  arguments = argv;
  kelb::processEntry(probeRoutine);
}
