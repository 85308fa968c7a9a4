#include "failure/processor_faults.h"

#include <algorithm>
#include <iterator>

#include "failure/failure_internal.h"
#include "failure/fault_context.h"
#include "failure/run_error.h"
#include "failure/run_error_code.h"
#include "platform/windows_exceptions.h"
#include "textio/io_result.h"

namespace kelb {

namespace processor_faults_state {
PendingFault pending[MAX_PENDING_FAULTS] = {};
std::size_t pendingCount = 0;
// Aligned so that its end, the top of the emergency stack, is already a 16-byte boundary: rounding
// the top down in resumeInRoutine loses nothing.
alignas(16) std::byte emergencyStackBytes[EMERGENCY_STACK_SIZE];
}  // namespace processor_faults_state

namespace {

using namespace platform;
using namespace processor_faults_state;

struct FaultRow {
  DWORD exceptionCode;
  run_error::Code runErrorCode;
  bool resetFloatingPoint;
};

// clang-format off
constexpr FaultRow faultTable[] = {
    {windows_exception::INT_DIVIDE_BY_ZERO,    run_error::DIVISION_BY_ZERO,        false},
    {windows_exception::FLT_DIVIDE_BY_ZERO,    run_error::DIVISION_BY_ZERO,        true},
    {windows_exception::ARRAY_BOUNDS_EXCEEDED, run_error::RANGE_CHECK,             false},
    {windows_exception::STACK_OVERFLOW,        run_error::STACK_OVERFLOW,          false},
    {windows_exception::FLT_OVERFLOW,          run_error::FLOAT_OVERFLOW,          true},
    {windows_exception::FLT_UNDERFLOW,         run_error::FLOAT_UNDERFLOW,         true},
    {windows_exception::FLT_INVALID_OPERATION, run_error::INVALID_FLOAT_OPERATION, true},
    {windows_exception::FLT_STACK_CHECK,       run_error::INVALID_FLOAT_OPERATION, true},
    {windows_exception::INT_OVERFLOW,          run_error::ARITHMETIC_OVERFLOW,     false},
    {windows_exception::ACCESS_VIOLATION,      run_error::ACCESS_VIOLATION,        false},
    {windows_exception::FLT_DENORMAL_OPERAND,  run_error::ACCESS_VIOLATION,        true},
    {windows_exception::SINGLE_STEP,           run_error::OTHER_FAULT,             false},
    {windows_exception::IN_PAGE_ERROR,         run_error::OTHER_FAULT,             false},
    {windows_exception::ILLEGAL_INSTRUCTION,   run_error::OTHER_FAULT,             false},
    {windows_exception::PRIV_INSTRUCTION,      run_error::OTHER_FAULT,             false},
};
// clang-format on

const FaultRow* findFault(DWORD exceptionCode) {
  const auto* row = std::find_if(std::begin(faultTable), std::end(faultTable),
                                 [exceptionCode](const FaultRow& r) { return r.exceptionCode == exceptionCode; });
  return row == std::end(faultTable) ? nullptr : row;
}

}  // namespace

void resetFloatingPoint() {
#if defined(__aarch64__)
  // FPCR 0: round to nearest, no trap enabled, no flush to zero; FPSR 0: no
  // exception flag raised.
  __asm__ volatile("msr fpcr, xzr\n\tmsr fpsr, xzr");
#elif defined(__powerpc64__)
  // FPSCR all clear: rounding to nearest, every exception's enable bit off
  // (and so no trap), no sticky exception bits.
  __asm__ volatile("mtfsf 0xff, %0" : : "d"(0.0));
#elif defined(__s390x__)
  // The floating-point control register all clear: rounding to nearest, every
  // exception's mask off (and so no trap), no flags.
  __asm__ volatile("sfpc %0" : : "d"(0));
#elif defined(__riscv)
  // fcsr all clear: rounding to nearest, no accrued exception flags. The
  // processor has no floating-point traps to turn off.
  __asm__ volatile("fscsr zero");
#elif defined(__x86_64__) || defined(__i386__)
  const std::uint16_t controlWord = START_FPU_CONTROL_WORD;
  __asm__ volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
#else
  static_assert(false, "no floating-point reset for this processor");
#endif
}

LONG processFaultFilter(ExceptionPointers* exceptionInfo) {
  ExceptionRecord& record = *exceptionInfo->exceptionRecord;
  Context& context = *exceptionInfo->contextRecord;
  const Frame* frame = context.onRecordedStack ? faultingFrame(context) : nullptr;
  const FaultRow* row = findFault(record.exceptionCode);
  // The reasons to decline are checked before anything is changed, so a declined fault leaves here
  // with its record and context untouched. With 15 pending, the fault goes into pending[15]; with
  // 16 it is declined.
  if (row == nullptr || frame == nullptr || pendingCount >= MAX_PENDING_FAULTS) return filter_result::CONTINUE_SEARCH;

  pending[pendingCount++] = {record.exceptionAddress, row->runErrorCode, row->resetFloatingPoint, frame};
  // Zero tells resumeInRoutine to stay on the faulting stack; after an overflow the array's end is
  // passed, because the stack grows down.
  const std::uintptr_t ownStack = record.exceptionCode == windows_exception::STACK_OVERFLOW
                                      ? reinterpret_cast<std::uintptr_t>(emergencyStackBytes + EMERGENCY_STACK_SIZE)
                                      : 0;
  resumeInRoutine(context, resumeAfterFault, ownStack);
  // On Windows the record is the system's own, and a vectored continue handler
  // sees it after the filter returns: a zero code marks the exception as
  // taken. The POSIX backend's record is the signal handler's local, which
  // nothing reads afterwards.
  record.exceptionCode = 0;
  return filter_result::CONTINUE_EXECUTION;
}

void resumeAfterFault() {
  // Copied and popped before the error is raised: runError does not return, and a new fault during
  // the report may push into the freed slot.
  const PendingFault fault = pending[--pendingCount];
  // An unmasked x87 exception left pending would fault again at the next waiting x87 instruction,
  // in the middle of the report.
  if (fault.resetFloatingPoint) resetFloatingPoint();
  // A code left pending by a channel operation the fault cut short would make
  // every write of the report a no-op.
  clearIoResult();
  runError(fault.code, fault.address, fault.frame);
}

}  // namespace kelb
