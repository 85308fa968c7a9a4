#include "platform/stack_bounds.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/main_stack_bounds.h"
#include "platform/posix/stack_bounds.h"

namespace kelb::platform {
namespace {

pid_t recordedThread = 0;
StackBounds recordedBounds;

pid_t currentThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

}  // namespace

void recordStackSegment() {
  recordedThread = currentThread();
  recordedBounds = mainStackFromMaps();
  // /proc may be missing or out of reach.
  if (recordedBounds.high == 0) recordedBounds = mainStackFromArgumentBlock();
}

// gettid is async-signal-safe, so the fault filter may ask this.
bool onMainThread() { return recordedThread != 0 && currentThread() == recordedThread; }

const StackBounds& recordedStackBounds() { return recordedBounds; }

}  // namespace kelb::platform
