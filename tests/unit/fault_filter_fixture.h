// The fault filter's tests (processor_faults_test.cpp): a fault as the
// platform layer hands it over, and how a function's entry sees the stack on
// the processor under test, which each processor's file gives
// (processor_faults_x86_64_test.cpp, processor_faults_i386_test.cpp, ...).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "failure/failure_testing.h"
#include "failure/processor_faults.h"
#include "platform/windows_exceptions.h"

namespace kelb {

// A fault as the platform layer hands it over: a context on a stack of the
// test's own, with a frame pointer that points into it.
class FaultFilter : public ::testing::Test {
 protected:
  void TearDown() override { dropPendingFaults(); }

  platform::LONG filter(platform::DWORD code, bool onRecordedStack = true, bool withFrame = true) {
    record = {code, faultingInstruction};
    const auto top = reinterpret_cast<std::uintptr_t>(stack + sizeof stack);
    // By name: some processors' contexts hold a link register too.
    context = {};
    context.instructionPointer = reinterpret_cast<std::uintptr_t>(faultingInstruction);
    context.stackPointer = top - 1024 - 4;
    context.framePointer = withFrame ? top - 256 : 0;
    context.onRecordedStack = onRecordedStack;
    platform::ExceptionPointers pointers{&record, &context};
    return processFaultFilter(&pointers);
  }

  const PendingFault& top() const { return pendingFaults().back(); }

  static inline const char faultingInstruction[1] = {};
  alignas(16) unsigned char stack[8192] = {};
  platform::ExceptionRecord record{};
  platform::Context context{};
};

// The bytes below the faulting stack pointer that the faulting function may
// still use (its red zone), how far below a 16-byte boundary the stack
// pointer is at a function's entry, and whether a call leaves the return
// address at the stack pointer (x86) or in a register (the others, whose
// files check it).
struct EntryAbi {
  std::uintptr_t redZone;
  std::uintptr_t entryOffset;
  bool returnAddressOnStack = true;
};

class FaultFilterEntry : public FaultFilter, public ::testing::WithParamInterface<EntryAbi> {};

// "RedZone128Entry8" and so on: the instantiation's test name part.
inline std::string entryAbiName(const ::testing::TestParamInfo<EntryAbi>& info) {
  return "RedZone" + std::to_string(info.param.redZone) + "Entry" + std::to_string(info.param.entryOffset);
}

}  // namespace kelb
