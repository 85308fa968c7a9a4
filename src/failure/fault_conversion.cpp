#include "failure/fault_conversion.h"

#include <algorithm>

#include "failure/fault_context.h"
#include "failure/process_state.h"
#include "failure/run_error.h"
#include "textio/process_state.h"

namespace kelb {
namespace {

using namespace platform;

struct FaultRow {
  DWORD exceptionCode;
  std::uint8_t runErrorCode;
  bool resetFloatingPoint;
};

constexpr FaultRow faultTable[] = {
    {EXCEPTION_INT_DIVIDE_BY_ZERO,    200, false},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO,    200, true},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, 201, false},
    {EXCEPTION_STACK_OVERFLOW,        202, false},
    {EXCEPTION_FLT_OVERFLOW,          205, true},
    {EXCEPTION_FLT_UNDERFLOW,         206, true},
    {EXCEPTION_FLT_INVALID_OPERATION, 207, true},
    {EXCEPTION_FLT_STACK_CHECK,       207, true},
    {EXCEPTION_INT_OVERFLOW,          215, false},
    {EXCEPTION_ACCESS_VIOLATION,      216, false},
    {EXCEPTION_FLT_DENORMAL_OPERAND,  216, true},
    {EXCEPTION_SINGLE_STEP,           217, false},
    {EXCEPTION_IN_PAGE_ERROR,         217, false},
    {EXCEPTION_ILLEGAL_INSTRUCTION,   217, false},
    {EXCEPTION_PRIV_INSTRUCTION,      217, false},
};

const FaultRow* findFault(DWORD exceptionCode) {
  const auto* row = std::find_if(std::begin(faultTable), std::end(faultTable),
                                 [exceptionCode](const FaultRow& r) { return r.exceptionCode == exceptionCode; });
  return row == std::end(faultTable) ? nullptr : row;
}

}  // namespace

void resetFloatingPoint() {
  const std::uint16_t controlWord = START_FPU_CONTROL_WORD;
  __asm__ volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
}

LONG processFaultFilter(ExceptionPointers* exceptionInfo) {
  ExceptionRecord& record = *exceptionInfo->exceptionRecord;
  Context& context = *exceptionInfo->contextRecord;
  const Frame* frame = context.onRecordedStackSegment ? faultingFrame(context) : nullptr;
  const FaultRow* row = findFault(record.exceptionCode);
  if (row == nullptr || frame == nullptr || pendingFaultCount >= MAX_PENDING_FAULTS) return EXCEPTION_CONTINUE_SEARCH;

  pendingFaults[pendingFaultCount++] = {record.exceptionAddress, row->runErrorCode, row->resetFloatingPoint, frame};
  const std::uintptr_t ownStack = record.exceptionCode == EXCEPTION_STACK_OVERFLOW
                                     ? reinterpret_cast<std::uintptr_t>(emergencyStack + EMERGENCY_STACK_SIZE)
                                     : 0;
  resumeInRoutine(context, resumeAfterFault, ownStack);
  record.exceptionCode = 0;
  return EXCEPTION_CONTINUE_EXECUTION;
}

void resumeAfterFault() {
  const PendingFault fault = pendingFaults[--pendingFaultCount];
  if (fault.resetFloatingPoint) resetFloatingPoint();
  // A code left pending by a channel operation the fault cut short would make
  // every write of the report a no-op.
  ioResult = 0;
  runError(fault.code, fault.address, fault.frame);
}

}  // namespace kelb
