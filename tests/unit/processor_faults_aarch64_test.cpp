// How a function's entry sees the stack on arm64 (fault_filter_fixture.h):
// no red zone, and a call leaves the stack pointer on its 16-byte boundary
// with the return address in the link register, which the backend sets
// (signal_context_posix_aarch64_test.cpp).
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

INSTANTIATE_TEST_SUITE_P(Aarch64, FaultFilterEntry, ::testing::Values(EntryAbi{0, 0, false}), entryAbiName);

}  // namespace
}  // namespace kelb
