// How a function's entry sees the stack on s390x (fault_filter_fixture.h):
// no red zone, and the callee gets a 160-byte register save area of its own;
// a call leaves the return address in %r14, which the backend sets
// (signal_context_posix_s390x_test.cpp).
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

INSTANTIATE_TEST_SUITE_P(S390x, FaultFilterEntry, ::testing::Values(EntryAbi{0, 160, false}), entryAbiName);

}  // namespace
}  // namespace kelb
