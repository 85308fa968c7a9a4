// The frame walk over chains built by hand on this test's own stack, written
// to a regular file.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "failure/report_format.h"
#include "platform/stack_bounds.h"
#include "support/temp_dir.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"
#include "unit/frame_dump_file.h"

namespace kelb {
namespace {

using test::address;
using test::traceLines;

class DumpFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::recordStackSegment();
    clearIoResult();
    setLastOsError(0);
  }
  void TearDown() override { clearIoResult(); }

  // What the walk writes to a regular file.
  std::string dumpedToFile(const Frame* frame) { return test::dumpFramesToFile((dir / "frames").string(), frame); }

  test::TempDir dir;
};

// The chains must lie on the stack the walk knows: a local array.
constexpr std::size_t STACK_CHAIN = 300;

TEST_F(DumpFrames, WritesOneLinePerFrameInnermostFirst) {
  Frame frames[3];
  linkFrame(frames[0], &frames[1], address(0x4012C7));
  linkFrame(frames[1], &frames[2], address(0xABCDEF));
  linkFrame(frames[2], nullptr, address(0x401000));
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x4012C7, 0xABCDEF, 0x401000}));
}

TEST_F(DumpFrames, NullFrameWritesNothing) { EXPECT_EQ(dumpedToFile(nullptr), ""); }

TEST_F(DumpFrames, NullReturnAddressIsSkippedButCounted) {
  Frame frames[3];
  linkFrame(frames[0], &frames[1], address(0x401111));
  linkFrame(frames[1], &frames[2], nullptr);
  linkFrame(frames[2], nullptr, address(0x403333));
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401111, 0x403333}));

  // Counted: with every tenth frame returning nowhere, a long chain still
  // stops after 257 frames, of which only the others are written.
  Frame chain[STACK_CHAIN];
  for (std::size_t i = 0; i < STACK_CHAIN; ++i)
    linkFrame(chain[i], i + 1 < STACK_CHAIN ? &chain[i + 1] : nullptr, i % 10 == 9 ? nullptr : address(0x401000 + i));
  std::string expected;
  for (std::size_t i = 0; i < 257; ++i)
    if (i % 10 != 9) expected += traceLines({0x401000 + i});
  EXPECT_EQ(dumpedToFile(&chain[0]), expected);
}

TEST_F(DumpFrames, StopsAtALinkThatDoesNotLeadHigher) {
  Frame frames[4];
  linkFrame(frames[0], &frames[1], address(0x401000));
  linkFrame(frames[1], &frames[2], address(0x401001));
  linkFrame(frames[2], &frames[0], address(0x401002));  // back down
  linkFrame(frames[3], nullptr, address(0x401003));
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401000, 0x401001, 0x401002}));

  linkFrame(frames[1], &frames[1], address(0x401001));  // to itself
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401000, 0x401001}));
}

Frame staticFrame = [] {
  Frame frame{};
  linkFrame(frame, nullptr, reinterpret_cast<CodeAddress>(0x409999));
  return frame;
}();

TEST_F(DumpFrames, NeverReadsAFrameOutsideTheStackOrMisaligned) {
  // Not on the stack: not even the first frame is read.
  EXPECT_EQ(dumpedToFile(&staticFrame), "");
  const auto heapFrame = std::make_unique<Frame>(staticFrame);
  EXPECT_EQ(dumpedToFile(heapFrame.get()), "");
  EXPECT_EQ(dumpedToFile(reinterpret_cast<const Frame*>(0x10)), "");
  EXPECT_EQ(dumpedToFile(reinterpret_cast<const Frame*>(~std::uintptr_t{0xF})), "");

  // A chain that leaves the stack, or lands between two words, ends there.
  Frame frames[4] = {};
  linkFrame(frames[0], &frames[1], address(0x401000));
  linkFrame(frames[1], &staticFrame, address(0x401001));
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401000, 0x401001}));

  // Higher up and on the stack, but half a frame's alignment off.
  const auto* misaligned =
      reinterpret_cast<const Frame*>(reinterpret_cast<const char*>(&frames[3]) + alignof(Frame) / 2);
  linkFrame(frames[1], misaligned, address(0x401001));
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401000, 0x401001}));
  EXPECT_EQ(dumpedToFile(misaligned), "");

  // Just past the top of the stack.
  const auto top = platform::recordedStackBounds().high;
  EXPECT_EQ(dumpedToFile(reinterpret_cast<const Frame*>(top - sizeof(Frame) / 2)), "");
}

TEST_F(DumpFrames, StopsAfter257LinesToAFile) {
  Frame chain[STACK_CHAIN];
  for (std::size_t i = 0; i < STACK_CHAIN; ++i)
    linkFrame(chain[i], i + 1 < STACK_CHAIN ? &chain[i + 1] : nullptr, address(0x401000 + i));
  std::string expected;
  for (std::size_t i = 0; i < 257; ++i) expected += traceLines({0x401000 + i});
  EXPECT_EQ(dumpedToFile(&chain[0]), expected);

  // A chain of exactly 257 frames is written whole, one of 256 too.
  linkFrame(chain[256], nullptr, address(0x401000 + 256));
  EXPECT_EQ(dumpedToFile(&chain[0]), expected);
  linkFrame(chain[255], nullptr, address(0x401000 + 255));
  expected.resize(expected.size() - 14);
  EXPECT_EQ(dumpedToFile(&chain[0]), expected);
}

TEST_F(DumpFrames, WalksTheRealStackWithoutFaulting) {
  // Whatever the frames above this test hold, the walk ends inside the stack;
  // its first line is the return address saved in this function's frame.
  const Frame* own = frameAt(__builtin_frame_address(0));
  const std::string text = dumpedToFile(own);
  ASSERT_GE(text.size(), 14u);
  EXPECT_EQ(text.substr(0, 14), traceLines({reinterpret_cast<std::uintptr_t>(own->returnAddress)}));
  EXPECT_EQ(text.size() % 14, 0u);
  EXPECT_LE(text.size(), 257u * 14);
}

}  // namespace
}  // namespace kelb
