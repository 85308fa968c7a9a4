/*
 * Checks, on the running process itself, what installing and removing the filter does to five
 * fault signals and to the alternate signal stack. The tests read the state back with sigaction
 * and sigaltstack, passing null for the new value so that the query changes nothing. Dispositions
 * belong to the whole process, so the fixture removes the filter after each test and the next one
 * starts without it.
 */
#include "platform/exception_filter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace kelb::platform {
namespace {

LONG declineEverything(ExceptionPointers*) { return EXCEPTION_CONTINUE_SEARCH; }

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
    EXPECT_EQ(action.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK) << signal;
  }
  stack_t stack{};
  ASSERT_EQ(::sigaltstack(nullptr, &stack), 0);
  EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
  EXPECT_GE(stack.ss_size, 64u * 1024);
  // Whole pages only: with 4096-byte pages 65536 passes and 65537 does not.
  EXPECT_EQ(stack.ss_size % static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 0u);
}

TEST_F(ExceptionFilterInstall, CreatesTheAlternateStackOnce) {
  SetUnhandledExceptionFilter(declineEverything);
  stack_t first{};
  ::sigaltstack(nullptr, &first);
  // The first filter is gone after this, so the next install returns null, yet it has to keep the
  // stack of the first.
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

}  // namespace
}  // namespace kelb::platform
