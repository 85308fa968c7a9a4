// The main of the Windows test programs: GoogleTest's, once GoogleTest's
// thread of its own is known to be running.
//
// Built for Windows, GoogleTest gives each thread that first touches one of
// its thread-locals (a SCOPED_TRACE does, and so does a failed assertion) a
// watcher thread of its own. Under Wine, a process that ends while one of its
// threads is still starting can die of SIGSEGV (the thread is stopped before
// it can take a signal), so a test that passed within a few milliseconds of
// its first SCOPED_TRACE could crash on its way out. The main thread's
// watcher is therefore started here, before any test, and the program waits
// until that thread has entered the program (its thread-attach call below).
// Without the wait the crash is rare, so a check makes its loss plain: a
// main that did not wait for that thread ends with status 1 before any test.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace {

// Set by each thread as it enters the program, after the system has set it
// up. Never closed: the tests' own threads set it too.
HANDLE threadAttached = nullptr;
// The threads that have entered the program since main made the event.
std::atomic<int> threadsAttached{0};

void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_ATTACH || threadAttached == nullptr) return;
  threadsAttached.fetch_add(1);  // before the event, which main may be waiting for
  ::SetEvent(threadAttached);
}

// Whether main waited for the watcher: it has entered, and its event was
// taken (a wait that returns resets it). Wine mostly starts the watcher in
// time, so its having entered alone would not show a main that no longer
// waits; with the event's state, such a main fails either way.
bool waitedForTheWatcher() {
  return threadsAttached.load() > 0 && ::WaitForSingleObject(threadAttached, 0) == WAIT_TIMEOUT;
}

// Touches GoogleTest's per-thread trace stack, which starts the watcher.
void touchThreadLocals() { SCOPED_TRACE("starting GoogleTest's watcher thread"); }

}  // namespace

// The loader calls every function of this section for each thread that
// starts or ends (mingw-w64's TLS directory spans the .CRT$XL* sections).
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK kelbTestThreadCallback = onThreadEvent;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  threadAttached = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (threadAttached == nullptr) return 1;
  touchThreadLocals();
  // The watcher is the only thread besides this one; a minute is far more
  // than Wine ever takes to start a thread, even on a loaded machine.
  if (::WaitForSingleObject(threadAttached, 60 * 1000) != WAIT_OBJECT_0) {
    std::fputs("GoogleTest's watcher thread did not start\n", stderr);
    return 1;
  }
  if (!waitedForTheWatcher()) {
    std::fputs("the tests would begin before main had waited for GoogleTest's watcher thread\n", stderr);
    return 1;
  }
  return RUN_ALL_TESTS();
}
