// A channel open for output on kelb.out of the temp dir, and what has
// reached that file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "textio/text_writer.h"
#include "unit/channel_fixture.h"

namespace kelb::test {

class TextWriter : public ChannelTest {
 protected:
  std::uintmax_t written() const { return std::filesystem::file_size(dir / "kelb.out"); }

  std::string closeAndRead() {
    closeChannel(channel);
    EXPECT_EQ(ioResult(), 0);
    return readFile(dir / "kelb.out").value_or("<missing>");
  }
};

}  // namespace kelb::test
