// Over POSIX the main thread stands for the stack segment that process entry
// records: the fault filter takes faults on that thread only.
#pragma once

namespace kelb::platform {

// Whether the calling thread is the one that recorded the stack segment.
bool onMainThread();

}  // namespace kelb::platform
