/*
 * Checks what installing and removing the unhandled-exception filter does to the signal state of a
 * POSIX process. The tests read dispositions and the alternate stack back from the kernel by
 * passing null as the new value, which changes nothing. One fixture starts from whatever the
 * process has; the other, derived from it, first plants its own dispositions and then expects
 * removal to return them and a declined signal to reach them. Dispositions are shared by the whole
 * process, so both fixtures undo their changes in TearDown. Cases that end the process run in a
 * death-test child.
 */
#include "platform/exception_filter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace kelb::platform {
namespace {

LONG declineEverything(ExceptionPointers*) { return filter_result::CONTINUE_SEARCH; }

// The positions matter: saved and before use the same indexes, and RemovalGivesThemBack takes
// index 0 to be SIGSEGV.
constexpr int faultSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP};

// Installs and removes the filter in this process and looks at the
// dispositions and the alternate stack the kernel now holds.
class ExceptionFilterInstall : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef KELB_SANITIZE
    GTEST_SKIP() << "the sanitizer handles the fault signals in this build";
#endif
  }
  void TearDown() override { SetUnhandledExceptionFilter(nullptr); }
};

TEST_F(ExceptionFilterInstall, HandlesEveryFaultSignalOnAnAlternateStack) {
  EXPECT_EQ(SetUnhandledExceptionFilter(declineEverything), nullptr);
  for (int signal : faultSignals) {
    struct sigaction action {};
    ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
    // SA_SIGINFO passes the handler the fault's details and registers; SA_ONSTACK lets it run when
    // the normal stack is used up.
    EXPECT_EQ(action.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK) << signal;
  }
  stack_t stack{};
  ASSERT_EQ(::sigaltstack(nullptr, &stack), 0);
  EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
  EXPECT_GE(stack.ss_size, 64u * 1024);
  EXPECT_EQ(stack.ss_size % static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 0u);
}

TEST_F(ExceptionFilterInstall, CreatesTheAlternateStackOnce) {
  SetUnhandledExceptionFilter(declineEverything);
  stack_t first{};
  ::sigaltstack(nullptr, &first);
  SetUnhandledExceptionFilter(nullptr);
  EXPECT_EQ(SetUnhandledExceptionFilter(declineEverything), nullptr);
  stack_t second{};
  ::sigaltstack(nullptr, &second);
  EXPECT_EQ(second.ss_sp, first.ss_sp);
  EXPECT_EQ(second.ss_size, first.ss_size);
}

TEST_F(ExceptionFilterInstall, NullRestoresTheDefaultDispositions) {
  SetUnhandledExceptionFilter(declineEverything);
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), &declineEverything);
  for (int signal : faultSignals) {
    struct sigaction action {};
    ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
  }
}

// Dispositions that something else gave the fault signals before the filter
// came: a handler of each kind, an ignored signal and defaults.
class PreviousDispositions : public ExceptionFilterInstall {
 protected:
  static constexpr int MARKER_EXIT_CODE = 42;
  // Uses _exit because it may be called in a signal handler and runs no exit handlers of the
  // child.
  static void exitWithMarker(int, siginfo_t*, void*) { ::_exit(MARKER_EXIT_CODE); }
  static void plainHandler(int) {}

  void SetUp() override {
    ExceptionFilterInstall::SetUp();
    // GTEST_SKIP returns only from the base SetUp, so the skip has to be asked for here.
    if (IsSkipped()) return;
    for (std::size_t i = 0; i < std::size(faultSignals); ++i) ::sigaction(faultSignals[i], nullptr, &saved[i]);
    set(SIGSEGV, [](struct sigaction& a) {
      a.sa_sigaction = exitWithMarker;
      a.sa_flags = SA_SIGINFO;
    });
    set(SIGFPE, [](struct sigaction& a) { a.sa_handler = SIG_IGN; });
    set(SIGILL, [](struct sigaction& a) {
      a.sa_handler = plainHandler;
      a.sa_flags = SA_RESTART;
    });
  }
  void TearDown() override {
    // The filter goes first: its removal writes the dispositions it had kept, which would
    // otherwise overwrite the saved ones.
    ExceptionFilterInstall::TearDown();
    for (std::size_t i = 0; i < std::size(faultSignals); ++i) ::sigaction(faultSignals[i], &saved[i], nullptr);
  }

  template <typename Change>
  static void set(int signal, Change change) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    change(action);
    // ASSERT_EQ needs a function returning void, and a failure here leaves only set, not the test.
    ASSERT_EQ(::sigaction(signal, &action, nullptr), 0);
  }

  // The handler and the flags that tell how it is called.
  static std::pair<void*, int> disposition(int signal) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return {reinterpret_cast<void*>(action.sa_handler), action.sa_flags & (SA_SIGINFO | SA_ONSTACK | SA_RESTART)};
  }

  struct sigaction saved[std::size(faultSignals)]{};
};

TEST_F(PreviousDispositions, RemovalGivesThemBack) {
  std::pair<void*, int> before[std::size(faultSignals)];
  for (std::size_t i = 0; i < std::size(faultSignals); ++i) before[i] = disposition(faultSignals[i]);
  SetUnhandledExceptionFilter(declineEverything);
  EXPECT_NE(disposition(SIGSEGV), before[0]);
  // A second install must not take the filter's own handler for the one to keep.
  SetUnhandledExceptionFilter(declineEverything);
  SetUnhandledExceptionFilter(nullptr);
  for (std::size_t i = 0; i < std::size(faultSignals); ++i)
    EXPECT_EQ(disposition(faultSignals[i]), before[i]) << faultSignals[i];
  // Fixed values as well, since equal pairs alone would not show that SetUp had planted anything.
  EXPECT_EQ(disposition(SIGFPE).first, reinterpret_cast<void*>(SIG_IGN));
  EXPECT_EQ(disposition(SIGBUS).first, reinterpret_cast<void*>(SIG_DFL));
}

TEST_F(PreviousDispositions, ADeclinedSignalGoesToTheHandlerThatWasThere) {
  // The volatile pointer keeps the compiler from knowing the address, so the store is really made,
  // into a page that is normally unmapped.
  int* volatile badPointer = reinterpret_cast<int*>(16);
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(declineEverything);
        *badPointer = 1;
      },
      ::testing::ExitedWithCode(MARKER_EXIT_CODE), "")
      << "a fault";
  // A store that faults runs again when the handler returns; a raised signal does not, so merely
  // restoring the old handler and returning would not reach it.
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(declineEverything);
        ::raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(MARKER_EXIT_CODE), "")
      << "a signal sent, no fault";
  set(SIGSEGV, [](struct sigaction& a) { a.sa_handler = SIG_DFL; });
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(declineEverything);
        *badPointer = 1;
      },
      ::testing::KilledBySignal(SIGSEGV), "")
      << "a fault, with the default there";
}

}  // namespace
}  // namespace kelb::platform
