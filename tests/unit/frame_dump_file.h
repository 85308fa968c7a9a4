// The frame walk written through kelb's own channel to a new regular file,
// as both builds' frame walk tests read it back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "failure/report_format.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"

namespace kelb::test {

// The bytes the walk from `frame` leaves in the file at `path`.
inline std::string dumpFramesToFile(const std::string& path, const Frame* frame) {
  TextChannel channel;
  assignName(channel, path);
  openWrite(channel);
  EXPECT_EQ(ioResult(), 0);
  dumpFrames(channel, frame);
  closeChannel(channel);
  EXPECT_EQ(ioResult(), 0);
  std::ifstream file(path, std::ios::binary);
  if (!file) return "<no file>";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace kelb::test
