#include "support/process_runner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "support/temp_dir.h"

namespace kelb::test {

namespace {

// Reads at most one chunk per call, so it asks for no more than poll has announced; bytes left
// over make the next poll return at once. An interrupted read leaves the stream open for another
// try.
void drainInto(int fd, std::string& into, bool& open) {
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) {
    into.append(chunk, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // EIO is how a pseudo-terminal says its slave side has gone.
    open = false;
  }
}

#ifdef KELB_EXE_LAUNCHER
bool isWindowsProgram(const std::string& program) {
  const std::string exe = ".exe";
  return program.size() > exe.size() && program.compare(program.size() - exe.size(), exe.size(), exe) == 0;
}

// Wine shows a terminal as a console through its own emulation, which hides
// and shows the cursor around each write and may double a line end's CR;
// what the program wrote is what remains once those are taken out.
std::string withoutConsoleEmulation(std::string out) {
  const std::pair<std::string, std::string> additions[] = {{"\x1b[?25l", ""}, {"\x1b[?25h", ""}, {"\r\r\n", "\r\n"}};
  // Each search starts again from the front, so longer runs shrink too: CR CR CR LF becomes CR CR
  // LF, then CR LF.
  for (const auto& [added, kept] : additions)
    for (std::size_t at; (at = out.find(added)) != std::string::npos;) out.replace(at, added.size(), kept);
  return out;
}
#endif

// Leaves through _exit so that the forked copy neither runs the parent's exit handlers nor flushes
// its buffered output a second time.
[[noreturn]] void childFailed(const char* what) {
  const std::string message = std::string("test runner: ") + what + "\n";
  (void)!::write(2, message.data(), message.size());
  ::_exit(127);
}

}  // namespace

std::optional<std::string> stdoutModeUnavailable(StdoutMode) { return std::nullopt; }

RunResult runProgram(const RunOptions& options) {
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int ptyMaster = -1, ptySlave = -1;
  // The copies that dup2 makes lose close-on-exec, so the program keeps its standard descriptors
  // but not these originals.
  if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (options.stdoutMode == StdoutMode::Pipe || options.stdoutMode == StdoutMode::ReaderGone) {
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // With the read end closed before the fork, the program meets a broken pipe from its first
    // write.
    if (options.stdoutMode == StdoutMode::ReaderGone) {
      ::close(outPipe[0]);
      outPipe[0] = -1;
    }
  }
  if (options.stdoutMode == StdoutMode::Terminal) {
    struct termios raw {};
    ::cfmakeraw(&raw);
    if (::openpty(&ptyMaster, &ptySlave, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(ptyMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(ptySlave, F_SETFD, FD_CLOEXEC);
  }

  std::vector<std::string> argStrings{options.program};
#ifdef KELB_EXE_LAUNCHER
  // Windows programs run through the launcher (Wine) that the build names.
  if (isWindowsProgram(options.program)) argStrings.insert(argStrings.begin(), KELB_EXE_LAUNCHER);
#endif
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  // These pointers reach into argStrings, which must not change from here on; exec needs the null
  // at the end.
  std::vector<char*> argv;
  for (auto& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Coming before exec, this makes a relative program path count from workDir. Until descriptor
    // 2 is replaced below, failure messages go to the runner's own stderr, not to result.err.
    if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) childFailed("chdir");
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull < 0 || ::dup2(devNull, 0) < 0) childFailed("stdin");
    ::close(devNull);
    switch (options.stdoutMode) {
      case StdoutMode::Pipe:
      case StdoutMode::ReaderGone:
        if (::dup2(outPipe[1], 1) < 0) childFailed("stdout pipe");
        break;
      case StdoutMode::Closed: ::close(1); break;
      case StdoutMode::DevFull: {
        const int full = ::open("/dev/full", O_WRONLY);
        if (full < 0 || ::dup2(full, 1) < 0) childFailed("/dev/full");
        ::close(full);
        break;
      }
      case StdoutMode::File: {
        const int file = ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0 || ::dup2(file, 1) < 0) childFailed("stdout file");
        ::close(file);
        break;
      }
      case StdoutMode::Terminal:
        if (::dup2(ptySlave, 1) < 0) childFailed("stdout terminal");
        break;
    }
    if (::dup2(errPipe[1], 2) < 0) childFailed("stderr pipe");
    // An ignored SIGPIPE would survive exec; with the default, a write to a broken pipe kills a
    // program that does not handle the signal itself.
    std::signal(SIGPIPE, SIG_DFL);
    if (options.fileSizeLimit) {
      const struct rlimit limit = {*options.fileSizeLimit, *options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) childFailed("setrlimit");
    }
    if (options.inChild) options.inChild();
    ::execvp(argv[0], argv.data());
    childFailed("exec");
  }

  // If the parent kept a write end, its reads would never see end of file and the loop would run
  // to the deadline.
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (ptySlave >= 0) ::close(ptySlave);

  RunResult result;
  // Stays -1 when the parent has no output to read; poll skips negative descriptors.
  const int outFd = outPipe[0] >= 0 ? outPipe[0] : ptyMaster;
  bool outOpen = outFd >= 0, errOpen = true;
  const auto deadline = started + options.timeout;
  while (outOpen || errOpen) {
    struct pollfd fds[2] = {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The kill only ends the child; waitpid below still has to reap it, and a child killed here
    // shows both timedOut and signal 9.
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    // A terminal's master never reports the end of its slave while the
    // program lives on, so poll in slices and stop once the child is gone.
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<long>(left.count(), 100)));
    // An interrupted poll leaves both revents at zero, so this round reads nothing and the next
    // works out the time left afresh.
    if (ready < 0 && errno != EINTR) break;
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) drainInto(outFd, result.out, outOpen);
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) drainInto(errPipe[0], result.err, errOpen);
    if (ready == 0 && ptyMaster >= 0 && ::waitpid(pid, nullptr, WNOHANG | WNOWAIT) == pid) {
      // Child finished; collect what the terminal still holds.
      ::fcntl(ptyMaster, F_SETFL, ::fcntl(ptyMaster, F_GETFL) | O_NONBLOCK);
      char chunk[4096];
      ssize_t n;
      while ((n = ::read(ptyMaster, chunk, sizeof chunk)) > 0) result.out.append(chunk, static_cast<std::size_t>(n));
      outOpen = false;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (outFd >= 0) ::close(outFd);
  ::close(errPipe[0]);
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  // The child wrote straight to the file, so its text is fetched only after the exit; an
  // unreadable file counts as empty output.
  if (options.stdoutMode == StdoutMode::File) result.out = readFile(options.stdoutFile).value_or("");
#ifdef KELB_EXE_LAUNCHER
  if (options.stdoutMode == StdoutMode::Terminal && isWindowsProgram(options.program))
    result.out = withoutConsoleEmulation(result.out);
#endif
  return result;
}

}  // namespace kelb::test
