// The frame walk's bounds on Windows: the main thread's stack from its thread
// information block, whose committed low end moves down as the stack grows.
// The walk reads a frame only inside the committed part, so a frame pointer
// into the reserved rest (where a read would fault) ends it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <windows.h>

#include "failure/report_format.h"
#include "platform/stack_bounds.h"
#include "platform/windows/current_thread.h"
#include "support/kit.h"
#include "support/temp_dir.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"
#include "unit/frame_dump_file.h"

namespace kelb {
namespace {

using test::address;

class StackBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::recordStackSegment();
    clearIoResult();
  }
  void TearDown() override { clearIoResult(); }

 public:
  std::string dumped(const Frame* frame) { return test::dumpFramesToFile((dir.path() / "frames").string(), frame); }

  test::TempDir dir;
};

// The block is the thread's own to change; the layer only reads it.
NT_TIB* threadBlock() { return const_cast<NT_TIB*>(platform::currentThreadBlock()); }

std::uintptr_t stackReservationBase() {
  MEMORY_BASIC_INFORMATION region{};
  int local = 0;
  ::VirtualQuery(&local, &region, sizeof region);
  return reinterpret_cast<std::uintptr_t>(region.AllocationBase);
}

TEST_F(StackBounds, AreTheThreadsStackFromItsInformationBlock) {
  const NT_TIB* block = threadBlock();
  const platform::StackBounds& bounds = platform::recordedStackBounds();
  EXPECT_EQ(bounds.high, reinterpret_cast<std::uintptr_t>(block->StackBase));
  EXPECT_EQ(bounds.low, reinterpret_cast<std::uintptr_t>(block->StackLimit));
  int local = 0;
  EXPECT_TRUE(bounds.contains(reinterpret_cast<std::uintptr_t>(&local), sizeof local));
  EXPECT_GT(bounds.low, stackReservationBase()) << "the whole reservation would be trusted";
}

volatile char sink = 0;

// Deep below the frames that exist when the bounds are recorded: the walk
// follows a chain there, 256 KiB down. On Windows the stack has grown by then
// and its committed low end moved down; Wine commits nearly the whole stack
// from the start, so there the low end stays where it was.
[[gnu::noinline]] std::string dumpFromDeepFrames(StackBounds& test, int depth) {
  volatile char padding[4096];
  padding[0] = static_cast<char>(depth);
  if (depth > 0) {
    std::string text = dumpFromDeepFrames(test, depth - 1);
    sink = padding[0];  // keeps the call from becoming a jump
    return text;
  }
  Frame frames[2];
  frames[0] = {&frames[1], address(0x401000)};
  frames[1] = {nullptr, address(0x401001)};
  return test.dumped(&frames[0]);
}

TEST_F(StackBounds, FollowTheStackAsItGrows) {
  EXPECT_EQ(dumpFromDeepFrames(*this, 64), "  0x00401000\r\n  0x00401001\r\n");
}

// Windows commits the stack as it grows and moves the block's StackLimit down;
// Wine commits it whole at the start, so here the test moves the limit, as
// if one more page had been committed, and puts it back.
TEST_F(StackBounds, LowEndIsTheBlocksStackLimitWhenAsked) {
  NT_TIB* block = threadBlock();
  void* const limit = block->StackLimit;
  const std::uintptr_t grown = reinterpret_cast<std::uintptr_t>(limit) - 0x1000;
  ASSERT_GE(grown, stackReservationBase()) << "no page left below the limit";
  block->StackLimit = reinterpret_cast<void*>(grown);
  const std::uintptr_t low = platform::recordedStackBounds().low;
  block->StackLimit = limit;
  EXPECT_EQ(low, grown);
  EXPECT_EQ(platform::recordedStackBounds().low, reinterpret_cast<std::uintptr_t>(limit));
}

// The low end of a thread that goes 256 KiB deeper than it ever was, read
// there: Windows commits a thread's stack as it grows, so the low end has
// moved down by then, and the bounds with it. Wine commits nearly the whole
// stack when the thread starts: there it stays where it was.
[[gnu::noinline]] std::uintptr_t lowEndDeepDown(int depth) {
  volatile char padding[4096];
  padding[0] = static_cast<char>(depth);
  if (depth == 0) return platform::recordedStackBounds().low;
  const std::uintptr_t low = lowEndDeepDown(depth - 1);
  sink = padding[0];  // keeps the call from becoming a jump
  return low;
}

TEST_F(StackBounds, LowEndMovesDownAsTheStackIsCommitted) {
  std::uintptr_t before = 0, deep = 0, reservation = 0;
  // A thread of its own, whose stack nothing has used yet.
  std::thread fresh([&] {
    platform::recordStackSegment();
    before = platform::recordedStackBounds().low;
    reservation = stackReservationBase();
    deep = lowEndDeepDown(64);
  });
  fresh.join();
  platform::recordStackSegment();
  if (test::underWine()) {
    SCOPED_TRACE("Wine's expectation: the whole stack is committed from the start");
    EXPECT_EQ(deep, before);
  } else {
    SCOPED_TRACE("Windows' expectation");
    ASSERT_GT(before, reservation + 64 * 4096) << "the thread's stack is committed too far down already";
    EXPECT_LE(deep, before - 64 * 4096);
    EXPECT_GE(deep, reservation);
  }
}

TEST_F(StackBounds, KeepTheWalkOutOfTheReservedPart) {
  const auto* reserved = reinterpret_cast<const Frame*>(stackReservationBase() + 0x100);
  ASSERT_LT(reinterpret_cast<std::uintptr_t>(reserved), platform::recordedStackBounds().low);
  EXPECT_EQ(dumped(reserved), "");
}

}  // namespace
}  // namespace kelb
