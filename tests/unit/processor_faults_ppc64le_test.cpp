// How a function's entry sees the stack on ppc64le (fault_filter_fixture.h):
// the 288-byte protected zone below the stack pointer stays untouched, and the
// callee gets a 32-byte frame of its own (back chain, condition register,
// link register and TOC save words); a call leaves the return address in the
// link register, which the backend sets (signal_context_posix_ppc64le_test.cpp).
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

INSTANTIATE_TEST_SUITE_P(Ppc64le, FaultFilterEntry, ::testing::Values(EntryAbi{288, 32, false}), entryAbiName);

}  // namespace
}  // namespace kelb
