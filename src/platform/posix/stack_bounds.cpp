#include "platform/stack_bounds.h"

#include <pthread.h>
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
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) {
    // The C library reads the main thread's stack from /proc, which may be
    // missing or out of reach.
    recordedBounds = mainStackFromArgumentBlock();
    return;
  }
  void* address = nullptr;
  std::size_t size = 0;
  if (::pthread_attr_getstack(&attributes, &address, &size) == 0) {
    recordedBounds.low = reinterpret_cast<std::uintptr_t>(address);
    recordedBounds.high = recordedBounds.low + size;
  }
  ::pthread_attr_destroy(&attributes);
}

// gettid is async-signal-safe, so the fault filter may ask this.
bool onMainThread() { return recordedThread != 0 && currentThread() == recordedThread; }

const StackBounds& recordedStackBounds() { return recordedBounds; }

}  // namespace kelb::platform
