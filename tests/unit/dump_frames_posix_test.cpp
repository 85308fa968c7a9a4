// The frame walk over chains built by hand on this test's own stack, written
// to a regular file and to a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "failure/report_format.h"
#include "platform/process_services.h"
#include "support/temp_dir.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"
#include "unit/frame_dump_file.h"

namespace kelb {
namespace {

CodeAddress address(std::uintptr_t value) { return reinterpret_cast<CodeAddress>(value); }

std::string traceLines(std::initializer_list<std::uintptr_t> addresses) {
  std::string text;
  for (const std::uintptr_t at : addresses) text += std::string(formatTraceLine(address(at)).view()) + "\r\n";
  return text;
}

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
  frames[0] = {&frames[1], address(0x4012C7)};
  frames[1] = {&frames[2], address(0xABCDEF)};
  frames[2] = {nullptr, address(0x401000)};
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x4012C7, 0xABCDEF, 0x401000}));
}

TEST_F(DumpFrames, NullFrameWritesNothing) { EXPECT_EQ(dumpedToFile(nullptr), ""); }

TEST_F(DumpFrames, NullReturnAddressIsSkippedButCounted) {
  Frame frames[3];
  frames[0] = {&frames[1], address(0x401111)};
  frames[1] = {&frames[2], nullptr};
  frames[2] = {nullptr, address(0x403333)};
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401111, 0x403333}));

  // Counted: with every tenth frame returning nowhere, a long chain still
  // stops after 257 frames, of which only the others are written.
  Frame chain[STACK_CHAIN];
  for (std::size_t i = 0; i < STACK_CHAIN; ++i)
    chain[i] = {i + 1 < STACK_CHAIN ? &chain[i + 1] : nullptr, i % 10 == 9 ? nullptr : address(0x401000 + i)};
  std::string expected;
  for (std::size_t i = 0; i < 257; ++i)
    if (i % 10 != 9) expected += traceLines({0x401000 + i});
  EXPECT_EQ(dumpedToFile(&chain[0]), expected);
}

TEST_F(DumpFrames, StopsAtALinkThatDoesNotLeadHigher) {
  Frame frames[4];
  frames[0] = {&frames[1], address(0x401000)};
  frames[1] = {&frames[2], address(0x401001)};
  frames[2] = {&frames[0], address(0x401002)};  // back down
  frames[3] = {nullptr, address(0x401003)};
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401000, 0x401001, 0x401002}));

  frames[1].callerFrame = &frames[1];  // to itself
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401000, 0x401001}));
}

Frame staticFrame{nullptr, reinterpret_cast<CodeAddress>(0x409999)};

TEST_F(DumpFrames, NeverReadsAFrameOutsideTheStackOrMisaligned) {
  // Not on the stack: not even the first frame is read.
  EXPECT_EQ(dumpedToFile(&staticFrame), "");
  const auto heapFrame = std::make_unique<Frame>(Frame{nullptr, address(0x409999)});
  EXPECT_EQ(dumpedToFile(heapFrame.get()), "");
  EXPECT_EQ(dumpedToFile(reinterpret_cast<const Frame*>(0x10)), "");
  EXPECT_EQ(dumpedToFile(reinterpret_cast<const Frame*>(~std::uintptr_t{0xF})), "");

  // A chain that leaves the stack, or lands between two words, ends there.
  Frame frames[4] = {};
  frames[0] = {&frames[1], address(0x401000)};
  frames[1] = {&staticFrame, address(0x401001)};
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401000, 0x401001}));

  // Higher up and on the stack, but four bytes off.
  const auto* misaligned = reinterpret_cast<const Frame*>(reinterpret_cast<const char*>(&frames[3]) + 4);
  frames[1].callerFrame = misaligned;
  EXPECT_EQ(dumpedToFile(&frames[0]), traceLines({0x401000, 0x401001}));
  EXPECT_EQ(dumpedToFile(misaligned), "");

  // Just past the top of the stack.
  const auto top = platform::recordedStackBounds().high;
  EXPECT_EQ(dumpedToFile(reinterpret_cast<const Frame*>(top - sizeof(Frame) / 2)), "");
}

TEST_F(DumpFrames, StopsAfter257LinesToAFile) {
  Frame chain[STACK_CHAIN];
  for (std::size_t i = 0; i < STACK_CHAIN; ++i)
    chain[i] = {i + 1 < STACK_CHAIN ? &chain[i + 1] : nullptr, address(0x401000 + i)};
  std::string expected;
  for (std::size_t i = 0; i < 257; ++i) expected += traceLines({0x401000 + i});
  EXPECT_EQ(dumpedToFile(&chain[0]), expected);

  // A chain of exactly 257 frames is written whole, one of 256 too.
  chain[256].callerFrame = nullptr;
  EXPECT_EQ(dumpedToFile(&chain[0]), expected);
  chain[255].callerFrame = nullptr;
  expected.resize(expected.size() - 14);
  EXPECT_EQ(dumpedToFile(&chain[0]), expected);
}

// A pseudo-terminal in raw mode: its slave is the character device the walk
// writes to, by name, and its master shows the bytes unchanged.
class Terminal {
 public:
  Terminal() {
    struct termios raw {};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) == 0) slaveName_ = name;
  }
  ~Terminal() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  const std::string& slaveName() const { return slaveName_; }

  std::string drain() const {
    std::string bytes;
    char chunk[4096];
    struct pollfd ready {master_, POLLIN, 0};
    while (::poll(&ready, 1, 100) > 0) {
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

TEST_F(DumpFrames, StopsAfter9LinesToACharacterDevice) {
  Terminal terminal;
  ASSERT_FALSE(terminal.slaveName().empty()) << "no pseudo-terminal";
  Frame chain[20];
  for (std::size_t i = 0; i < 20; ++i) chain[i] = {i + 1 < 20 ? &chain[i + 1] : nullptr, address(0x401000 + i)};
  chain[3].returnAddress = nullptr;  // counted, not written

  TextChannel channel;
  assignName(channel, terminal.slaveName());
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  ASSERT_TRUE(isCharDevice(channel.handle));
  dumpFrames(channel, &chain[0]);
  EXPECT_EQ(ioResult(), 0);
  closeChannel(channel);

  EXPECT_EQ(terminal.drain(), traceLines({0x401000, 0x401001, 0x401002, 0x401004, 0x401005, 0x401006, 0x401007,
                                          0x401008}));
}

TEST_F(DumpFrames, WalksTheRealStackWithoutFaulting) {
  // Whatever the frames above this test hold, the walk ends inside the stack;
  // its first line is the return address saved in this function's frame.
  const auto* own = static_cast<const Frame*>(__builtin_frame_address(0));
  const std::string text = dumpedToFile(own);
  ASSERT_GE(text.size(), 14u);
  EXPECT_EQ(text.substr(0, 14), traceLines({reinterpret_cast<std::uintptr_t>(own->returnAddress)}));
  EXPECT_EQ(text.size() % 14, 0u);
  EXPECT_LE(text.size(), 257u * 14);
}

TEST(FormatHex8, TakesAnAddressAsItsLow32Bits) {
  EXPECT_EQ(formatHex8(address(0x7FFF12345678)).view(), "12345678");
  EXPECT_EQ(formatHex8(address(0xABCDEF09)).view(), "ABCDEF09");
  EXPECT_EQ(formatHex8(0x0000000Au).view(), "0000000A");
  EXPECT_EQ(formatTraceLine(nullptr).view(), "  0x00000000");
  EXPECT_EQ(formatTraceLine(address(0x1FFFFFFFF)).view(), "  0xFFFFFFFF");
}

}  // namespace
}  // namespace kelb
