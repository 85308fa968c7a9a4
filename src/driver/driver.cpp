#include "driver/driver.h"

#include "driver/item_pass.h"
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
std::int32_t itemValue = 0;
alignas(64) std::int32_t costTable[TABLE_LAST_INDEX + 1];
alignas(64) std::int32_t bestTable[TABLE_LAST_INDEX + 1];

// The search walks down from itemCount to the first entry within the limit;
// entry 0 holds 0, so only a negative limit can send it below the table.
bool searchStaysInTable() {
  if (costLimit >= 0) return true;
  for (std::int32_t i = itemCount; i >= 1; --i)
    if (bestTable[i] <= costLimit) return true;
  return false;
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

  costTable[0] = 0;
  bestTable[0] = 0;
  for (std::int32_t i = 1; i <= itemCount; ++i) {
    costTable[i] = UNREACHED_COST;
    bestTable[i] = UNREACHED_COST;
  }

  // Items go through the tables two at a time, one sweep for both: an odd item
  // waits for the next to be read. Nothing can tell: a failed read ends the
  // run before the tables are used, and a last odd item goes on its own.
  std::int32_t waitingValue = 0;
  for (std::int32_t j = 1; j <= itemCount; ++j) {
    itemValue = readInteger(channel);
    skipLine(channel);
    CHECK_IO();
    if (j % 2 == 0)
      applyItemPair(costTable, bestTable, j - 1, waitingValue, itemValue);
    else if (j == itemCount)
      applyItem(costTable, bestTable, j, itemValue);
    else
      waitingValue = itemValue;
  }

  closeChannel(channel);
  CHECK_IO();
  std::int32_t i = itemCount;
  // Refused before kelb.out is created or emptied.
  if (!searchStaysInTable()) RAISE_RANGE_ERROR();

  assignName(channel, "kelb.out");
  openWrite(channel);
  CHECK_IO();
  while (bestTable[i] > costLimit) --i;
  writeInteger(channel, i, 0);
  writeLineEnd(channel);
  CHECK_IO();
  writeInteger(channel, bestTable[i], 0);
  writeLineEnd(channel);
  CHECK_IO();
  closeChannel(channel);
  CHECK_IO();

  endProgram();
}

}  // namespace kelb
