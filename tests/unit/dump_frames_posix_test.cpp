// The frame walk written to a character device: a pseudo-terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "failure/report_format.h"
#include "platform/stack_bounds.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"
#include "unit/frame_dump_file.h"

namespace kelb {
namespace {

using test::address;
using test::traceLines;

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
    struct pollfd ready = {master_, POLLIN, 0};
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

TEST(DumpFramesToATerminal, StopsAfter9Lines) {
  platform::recordStackSegment();
  clearIoResult();
  Terminal terminal;
  ASSERT_FALSE(terminal.slaveName().empty()) << "no pseudo-terminal";
  Frame chain[20];
  for (std::size_t i = 0; i < 20; ++i) linkFrame(chain[i], i + 1 < 20 ? &chain[i + 1] : nullptr, address(0x401000 + i));
  chain[3].returnAddress = nullptr;  // counted, not written

  TextChannel channel;
  assignName(channel, terminal.slaveName());
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  ASSERT_TRUE(isCharDevice(channel.handle));
  dumpFrames(channel, &chain[0]);
  EXPECT_EQ(ioResult(), 0);
  closeChannel(channel);

  EXPECT_EQ(terminal.drain(),
            traceLines({0x401000, 0x401001, 0x401002, 0x401004, 0x401005, 0x401006, 0x401007, 0x401008}));
}

}  // namespace
}  // namespace kelb
