// How a function's entry sees the stack on riscv64 (fault_filter_fixture.h):
// no red zone, and the stack pointer on a 16-byte boundary; a call leaves the
// return address in ra, which the backend sets
// (signal_context_posix_riscv64_test.cpp).
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

INSTANTIATE_TEST_SUITE_P(Riscv64, FaultFilterEntry, ::testing::Values(EntryAbi{0, 0, false}), entryAbiName);

}  // namespace
}  // namespace kelb
