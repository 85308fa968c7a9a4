#include "platform/exception_filter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/signal_context.h"
#include "platform/posix/signal_translation.h"
#include "platform/posix/stack_bounds.h"
#include "platform/stack_bounds.h"
#include "platform/windows_exceptions.h"

namespace kelb::platform {
namespace {

constexpr int faultSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP};

// A stack overflow leaves no room on the thread's own stack for the handler;
// 8 KiB alternate stacks have been seen to overflow too.
constexpr std::size_t MIN_ALTERNATE_STACK = 64 * 1024;

std::atomic<TopLevelExceptionFilter> installedFilter{nullptr};
std::uintptr_t pageSize = 4096;
bool alternateStackReady = false;

// What each fault signal did before the filter took it over: given back when
// the filter is removed, and to a signal the filter declines.
struct sigaction previousActions[std::size(faultSignals)];
bool handlersInstalled = false;

void createAlternateStack() {
  if (alternateStackReady) return;
  pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::size_t size = MIN_ALTERNATE_STACK;
  const long systemMinimum = ::sysconf(_SC_SIGSTKSZ);
  if (systemMinimum > 0 && static_cast<std::size_t>(systemMinimum) > size)
    size = static_cast<std::size_t>(systemMinimum);
  size = (size + pageSize - 1) & ~(pageSize - 1);
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, size);
    return;
  }
  alternateStackReady = true;
}

void restorePrevious(int signal) {
  for (std::size_t i = 0; i < std::size(faultSignals); ++i)
    if (faultSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
}

// The signal stays blocked until the handler returns, and then gets the
// previous disposition's treatment: by default, the process ends by it.
void decline(int signal) {
  restorePrevious(signal);
  ::raise(signal);
}

void onFaultSignal(int signal, siginfo_t* info, void* rawContext) {
  const int savedErrno = errno;
  ucontext_t& saved = *static_cast<ucontext_t*>(rawContext);
  const bool mainThread = onMainThread();
  const auto faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const bool overflowing =
      signal == SIGSEGV && mainThread && inStackGuard(faultAddress, recordedStackBounds(), pageSize);
  const DWORD code = exceptionCodeFromSignal(signal, info->si_code, overflowing);
  const TopLevelExceptionFilter filter = installedFilter.load(std::memory_order_relaxed);
  if (code == 0 || filter == nullptr) return decline(signal);
  if (code == windows_exception::SINGLE_STEP) clearTrapFlag(saved);

  Context context = contextFromSignal(saved, mainThread);
#if defined(__s390x__)
  // s390x saves the address after an instruction whose fault completes or
  // suppresses it (SIGILL, SIGFPE); the kernel names the instruction itself.
  if (signal == SIGILL || signal == SIGFPE)
    context.instructionPointer = reinterpret_cast<std::uintptr_t>(info->si_addr);
#endif
  ExceptionRecord record{code, reinterpret_cast<const void*>(context.instructionPointer)};
  ExceptionPointers pointers{&record, &context};
  if (filter(&pointers) != filter_result::CONTINUE_EXECUTION) return decline(signal);

  writeBackContext(context, saved);
  errno = savedErrno;
}

}  // namespace

TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter) {
  const TopLevelExceptionFilter previous = installedFilter.exchange(filter);
  if (filter == nullptr) {
    if (handlersInstalled)
      for (int signal : faultSignals) restorePrevious(signal);
    handlersInstalled = false;
    return previous;
  }
  createAlternateStack();
  struct sigaction action {};
  action.sa_sigaction = onFaultSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // A fault inside the handler then ends the process at once.
  sigfillset(&action.sa_mask);
  // Only the first install finds the dispositions to keep; a later one would
  // find the filter's own handler.
  for (std::size_t i = 0; i < std::size(faultSignals); ++i)
    ::sigaction(faultSignals[i], &action, handlersInstalled ? nullptr : &previousActions[i]);
  handlersInstalled = true;
  return previous;
}

}  // namespace kelb::platform
