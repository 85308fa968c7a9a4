// kelb without the item pass: the same start-up, reads and checks of kelb.in,
// then a fixed kelb.out written and closed as kelb writes its answer, and the
// same end. Whatever the item pass does, kelb cannot be faster than this.
#include <cstdint>

#include "driver/process_entry.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "textio/integer_reader.h"
#include "textio/text_channel.h"
#include "textio/text_writer.h"

namespace {

kelb::TextChannel channel;

void readAndWriteOnly() {
  using namespace kelb;
  runStartup();
  assignName(channel, "kelb.in");
  openRead(channel);
  CHECK_IO();
  const std::int32_t itemCount = readInteger(channel);
  readInteger(channel);
  skipLine(channel);
  CHECK_IO();
  for (std::int32_t j = 1; j <= itemCount; ++j) {
    readInteger(channel);
    skipLine(channel);
    CHECK_IO();
  }
  closeChannel(channel);
  CHECK_IO();
  assignName(channel, "kelb.out");
  openWrite(channel);
  CHECK_IO();
  writeInteger(channel, 0, 0);
  writeLineEnd(channel);
  CHECK_IO();
  writeInteger(channel, 0, 0);
  writeLineEnd(channel);
  CHECK_IO();
  closeChannel(channel);
  CHECK_IO();
  endProgram();
}

}  // namespace

int main() { kelb::processEntry(readAndWriteOnly); }
