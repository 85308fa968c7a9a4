// How a function's entry sees the stack on x86-64 (fault_filter_fixture.h):
// the 128-byte red zone below the stack pointer stays untouched, and the
// stack pointer is 8 below a 16-byte boundary.
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

INSTANTIATE_TEST_SUITE_P(X86_64, FaultFilterEntry, ::testing::Values(EntryAbi{128, 8}), entryAbiName);

}  // namespace
}  // namespace kelb
