// What the kernel tells about this process's descriptors and I/O, for the
// tests that count system calls or check a descriptor directly.
#pragma once

#include <fcntl.h>

#include <fstream>
#include <string>

#include "platform/windows_types.h"

namespace kelb::test {

// Write calls and bytes written by the calling thread so far, as the kernel
// counts them; nothing else in a test body writes in between.
struct WriteCounters {
  long calls = -1;
  long bytes = -1;
};

inline WriteCounters threadWriteCounters() {
  WriteCounters counters;
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") counters.calls = value;
    if (key == "wchar:") counters.bytes = value;
  }
  return counters;
}

// Read calls made by the calling thread so far, as the kernel counts them
// (the reads of this question among them).
inline long threadReadCalls() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

// Whether the descriptor is still open in this process.
inline bool descriptorOpen(platform::Handle handle) { return ::fcntl(static_cast<int>(handle), F_GETFD) != -1; }

}  // namespace kelb::test
