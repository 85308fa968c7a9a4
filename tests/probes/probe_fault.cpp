// Entered exactly as kelb is, runs the start-up list and then faults as its
// first argument asks, so that the tests see how each kind of fault ends.
//
//   probe_fault <fault> [record-fpu | pending-io | no-descriptor-free]
//
// no-descriptor-free lowers the descriptor limit to the three standard
// descriptors before the process entry, so that /proc cannot be read there.
//
// record-fpu writes fpu.txt: the x87 control word the routine was entered
// with, and the control and status words at the moment the run-time error is
// raised. Before the fault it loads a control word of its own (rounding
// toward zero), so that the words at the error show whether the fault path
// reinitialised the unit.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "driver/process_entry.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "textio/io_result.h"
#include "textio/run_error_code.h"

// The faulting functions are written out in assembly, each with its own
// frame and a label on the instruction that faults, so that a test can tell
// from the symbol table where each report must point. (g++ 12 sets up no
// frame in a leaf function that needs no stack, -mno-omit-leaf-frame-pointer
// or not, and may move the frame's end above the faulting access.)
extern "C" {
int* volatile probeBadPointer = reinterpret_cast<int*>(16);
volatile int probeZero = 0;
void readThroughBadPointer();
void writeThroughBadPointer();
void divideIntegerByZero();
void divideX87ByZero();
void executeIllegalInstruction();
void executePrivilegedInstruction();
void stepWithTrapFlag();
}

__asm__(R"(
        .pushsection .text
        .macro  faulting name
        .globl  \name
        .type   \name, @function
\name:
        pushq   %rbp
        movq    %rsp, %rbp
        .endm
        .macro  endFaulting name
        popq    %rbp
        ret
        .size   \name, .-\name
        .endm

        faulting readThroughBadPointer
        movq    probeBadPointer(%rip), %rax
readThroughBadPointer_fault:
        movl    (%rax), %eax
        endFaulting readThroughBadPointer

        faulting writeThroughBadPointer
        movq    probeBadPointer(%rip), %rax
writeThroughBadPointer_fault:
        movl    $1, (%rax)
        endFaulting writeThroughBadPointer

        faulting divideIntegerByZero
        movl    probeZero(%rip), %ecx
        movl    $1000, %eax
        cltd
divideIntegerByZero_fault:
        idivl   %ecx
        endFaulting divideIntegerByZero

        # With zero divide unmasked the x87 unit raises the fault only at its
        # next waiting instruction.
        faulting divideX87ByZero
        fldz
        fld1
        fdiv    %st(1), %st
divideX87ByZero_fault:
        fwait
        fstp    %st(0)
        fstp    %st(0)
        endFaulting divideX87ByZero

        faulting executeIllegalInstruction
executeIllegalInstruction_fault:
        ud2
        endFaulting executeIllegalInstruction

        # Not allowed in user mode: the kernel sees a general protection fault.
        faulting executePrivilegedInstruction
executePrivilegedInstruction_fault:
        hlt
        endFaulting executePrivilegedInstruction

        # Sets the trap flag: the processor traps once the instruction after
        # popfq has run, with the instruction pointer at the label.
        faulting stepWithTrapFlag
        pushfq
        orq     $0x100, (%rsp)
        popfq
        nop
stepWithTrapFlag_fault:
        nop
        endFaulting stepWithTrapFlag
        .popsection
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

void writeWholeFile(const char* name, const char* text) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, text, std::strlen(text));
  ::close(fd);
}

void recordFpuThenConvert(std::uint16_t code, kelb::CodeAddress address, const kelb::Frame* frame) {
  char text[64];
  std::snprintf(text, sizeof text, "entry %04X\nerror %04X %04X\n", entryControlWord, controlWord(), statusWord());
  writeWholeFile("fpu.txt", text);
  convertRunError(code, address, frame);
}

// Through a function with a frame of its own, so that only the thread tells
// this fault apart from one on the main thread.
void* faultingThread(void*) {
  writeThroughBadPointer();
  return nullptr;
}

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

[[gnu::noinline]] void faultOnSecondThread() {
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, faultingThread, nullptr) == 0) ::pthread_join(thread, nullptr);
}

// Tells the test its pid through probe.pid, then waits to be sent a signal.
[[gnu::noinline]] void waitForSignal() {
  char text[32];
  std::snprintf(text, sizeof text, "%d\n", static_cast<int>(::getpid()));
  writeWholeFile("probe.pid.part", text);
  ::rename("probe.pid.part", "probe.pid");
  for (;;) ::pause();
}

}  // extern "C"

namespace {

struct FaultMode {
  const char* name;
  void (*run)();
};

void recurse() { sink = recurseWithoutEnd(0); }

constexpr FaultMode modes[] = {
    {"read-bad-pointer", readThroughBadPointer},
    {"write-bad-pointer", writeThroughBadPointer},
    {"integer-divide", divideIntegerByZero},
    {"x87-divide", divideX87ByZero},
    {"stack-overflow", recurse},
    {"illegal-instruction", executeIllegalInstruction},
    {"privileged-instruction", executePrivilegedInstruction},
    {"single-step", stepWithTrapFlag},
    {"second-thread", faultOnSecondThread},
    {"wait-for-signal", waitForSignal},
};

void probeRoutine() {
  entryControlWord = controlWord();
  kelb::runStartup();
  if (argumentCount > 2 && std::strcmp(arguments[2], "record-fpu") == 0) {
    convertRunError = kelb::runErrorHook();
    kelb::setRunErrorHook(recordFpuThenConvert);
    const std::uint16_t word = PROBE_CONTROL_WORD;
    __asm__ volatile("fldcw %0" : : "m"(word));
  }
  // A fault between a failing channel operation and its check.
  if (argumentCount > 2 && std::strcmp(arguments[2], "pending-io") == 0) kelb::setIoResult(kelb::run_error::INVALID_INPUT);
  for (const FaultMode& mode : modes)
    if (argumentCount > 1 && std::strcmp(arguments[1], mode.name) == 0) mode.run();
  kelb::endProgram();
}

}  // namespace

int main(int argc, char** argv) {
  argumentCount = argc;
  arguments = argv;
  if (argc > 2 && std::strcmp(argv[2], "no-descriptor-free") == 0) {
    const struct rlimit standardOnly {3, 3};
    if (::setrlimit(RLIMIT_NOFILE, &standardOnly) != 0) return 127;
  }
  kelb::processEntry(probeRoutine);
}
