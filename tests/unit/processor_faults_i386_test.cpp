// How a function's entry sees the stack on i386 (fault_filter_fixture.h): no
// red zone, and the stack pointer 4 below a 16-byte boundary.
#include <gtest/gtest.h>

#include "unit/fault_filter_fixture.h"

namespace kelb {
namespace {

INSTANTIATE_TEST_SUITE_P(I386, FaultFilterEntry, ::testing::Values(EntryAbi{0, 4}), entryAbiName);

}  // namespace
}  // namespace kelb
