// The frame walk written through kelb's own channel to a new regular file,
// as both builds' frame walk tests read it back, and the lines it must hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "failure/report_format.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"

namespace kelb::test {

inline CodeAddress address(std::uintptr_t value) { return reinterpret_cast<CodeAddress>(value); }

// The trace lines of these return addresses, each ended by CR LF.
inline std::string traceLines(std::initializer_list<std::uintptr_t> addresses) {
  std::string text;
  for (const std::uintptr_t at : addresses) text += std::string(formatTraceLine(address(at)).view()) + "\r\n";
  return text;
}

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
