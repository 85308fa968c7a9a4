#include "driver/driver.h"

#include "driver/item_pass/item_pass.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "textio/integer_reader.h"
#include "textio/text_channel.h"
#include "textio/text_writer.h"

namespace kelb {
namespace {

// All of the computation's state, created once for the run.
TextChannel channel;
std::int32_t itemCount = 0;
std::int32_t costLimit = 0;
std::int32_t itemValues[TABLE_LAST_INDEX];
CostTables tables;

// The entry the answer comes from: the highest one from itemCount down whose
// best cost is within the limit, or -1 when there is none. Entry 0 holds 0,
// so only a negative limit can find none.
std::int32_t answerEntry() {
  std::int32_t i = itemCount;
  while (i >= 0 && tables.best[i] > costLimit) --i;
  return i;
}

}  // namespace

void runDriver() {
  runStartup();

  assignName(channel, "kelb.in");
  openRead(channel);
  CHECK_IO();
  itemCount = readInteger(channel);
  costLimit = readInteger(channel);
  skipLine(channel);
  CHECK_IO();
  // The tables hold entries 0 to TABLE_LAST_INDEX only.
  if (itemCount < 0 || itemCount > TABLE_LAST_INDEX) RAISE_RANGE_ERROR();

  // Every value is read before the first update, so that the pass can be
  // chosen for all of them. Nothing can tell: a failed read ends the run at
  // its check before any table is used.
  for (std::int32_t j = 1; j <= itemCount; ++j) {
    itemValues[j - 1] = readInteger(channel);
    skipLine(channel);
    CHECK_IO();
  }
  applyItems(tables, itemValues, itemCount);

  closeChannel(channel);
  CHECK_IO();
  // Refused before kelb.out is created or emptied.
  const std::int32_t i = answerEntry();
  if (i < 0) RAISE_RANGE_ERROR();

  assignName(channel, "kelb.out");
  openWrite(channel);
  CHECK_IO();
  writeInteger(channel, i, 0);
  writeLineEnd(channel);
  CHECK_IO();
  writeInteger(channel, tables.best[i], 0);
  writeLineEnd(channel);
  CHECK_IO();
  closeChannel(channel);
  CHECK_IO();

  endProgram();
}

}  // namespace kelb
