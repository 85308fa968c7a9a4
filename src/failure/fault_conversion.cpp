#include "failure/fault_conversion.h"

#include <algorithm>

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

// At entry to a function the stack pointer is 8 below a 16-byte boundary and
// points at the return address. The 128 bytes below the faulting stack
// pointer may hold the faulting function's data and are left alone.
std::uintptr_t pushReturnAddress(std::uintptr_t stackTop, std::uintptr_t returnAddress) {
  const std::uintptr_t sp = (stackTop & ~std::uintptr_t{15}) - 8;
  *reinterpret_cast<std::uintptr_t*>(sp) = returnAddress;
  return sp;
}

}  // namespace

void resetFloatingPoint() {
  const std::uint16_t controlWord = START_FPU_CONTROL_WORD;
  __asm__ volatile("fninit\n\tfldcw %0" : : "m"(controlWord));
}

LONG processFaultFilter(ExceptionPointers* exceptionInfo) {
  ExceptionRecord& record = *exceptionInfo->exceptionRecord;
  Context& context = *exceptionInfo->contextRecord;
  const auto* frame = context.onRecordedStackSegment ? reinterpret_cast<const Frame*>(context.rbp) : nullptr;
  const FaultRow* row = findFault(record.exceptionCode);
  if (row == nullptr || frame == nullptr || pendingFaultCount >= MAX_PENDING_FAULTS) return EXCEPTION_CONTINUE_SEARCH;

  pendingFaults[pendingFaultCount++] = {record.exceptionAddress, row->runErrorCode, row->resetFloatingPoint, frame};
  const std::uintptr_t stackTop = record.exceptionCode == EXCEPTION_STACK_OVERFLOW
                                      ? reinterpret_cast<std::uintptr_t>(emergencyStack + EMERGENCY_STACK_SIZE)
                                      : context.rsp - 128;
  context.rsp = pushReturnAddress(stackTop, context.rip);
  context.rip = reinterpret_cast<std::uintptr_t>(&resumeAfterFault);
  // On Windows the record is the system's own, and a vectored continue handler
  // sees it after the filter returns: a zero code marks the exception as
  // taken. The POSIX backend's record is the signal handler's local, which
  // nothing reads afterwards.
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
