// The fault probe's POSIX side: a fault on a second thread, a wait for a
// signal, and the descriptor limit set before the process entry.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "probes/probe_fault.h"

namespace probe {

void writeWholeFile(const char* name, const char* text) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, text, std::strlen(text));
  ::close(fd);
}

bool prepareProcess(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[2], "no-descriptor-free") == 0) {
    const struct rlimit standardOnly = {3, 3};
    return ::setrlimit(RLIMIT_NOFILE, &standardOnly) == 0;
  }
  return true;
}

}  // namespace probe

namespace {

// Through a function with a frame of its own, so that only the thread tells
// this fault apart from one on the main thread.
void* faultingThread(void*) {
  writeThroughBadPointer();
  return nullptr;
}

}  // namespace

extern "C" {

[[gnu::noinline]] void faultOnSecondThread() {
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, faultingThread, nullptr) == 0) ::pthread_join(thread, nullptr);
}

// Tells the test its pid through probe.pid, then waits to be sent a signal.
[[gnu::noinline]] void waitForSignal() {
  char text[32];
  std::snprintf(text, sizeof text, "%d\n", static_cast<int>(::getpid()));
  probe::writeWholeFile("probe.pid.part", text);
  ::rename("probe.pid.part", "probe.pid");
  for (;;) ::pause();
}

}  // extern "C"

namespace probe {

std::span<const FaultMode> systemFaults() {
  static constexpr FaultMode faults[] = {
      {"second-thread", faultOnSecondThread},
      {"wait-for-signal", waitForSignal},
  };
  return faults;
}

}  // namespace probe
