// The whole program over arbitrary kelb.in bytes. Each input runs the driver
// in a forked child, in a directory of its own, and the run must end in one
// of exactly two ways, the one that the reference model predicts:
// - exit 0, nothing on standard output, and kelb.out holding exactly the
//   model's count and cost as two CR LF lines;
// - exit 217, the five-line failure report on standard output with the
//   model's failure kind and message, and no kelb.out at all, because every
//   input failure comes before kelb.out is created.
// Standard error stays empty either way. The child's coverage does not reach
// the fuzzer; the reference model's does, and it follows the same rules.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "driver/driver.h"
#include "driver/process_entry.h"
#include "reference_model.h"

namespace {

// Set once at start-up. The parent builds full paths from it, while the child changes into it and
// uses bare file names.
std::string workDir;
std::string returnLine;  // the last frame line: the same in every report

std::string path(const char* name) { return workDir + "/" + name; }

void removeWorkDir() {
  ::unlink(path("kelb.in").c_str());
  ::unlink(path("kelb.out").c_str());
  ::rmdir(workDir.c_str());
}

// Aborting makes the fuzzer keep the input as a crash. It also skips the atexit handler, so the
// directory stays behind with its kelb.in.
[[noreturn]] void fail(const std::string& what, std::string_view out, std::string_view err) {
  std::fprintf(stderr, "%s\n--- stdout:\n%.*s\n--- stderr:\n%.*s\n", what.c_str(), static_cast<int>(out.size()),
               out.data(), static_cast<int>(err.size()), err.data());
  std::abort();
}

// Loops because write may take fewer bytes than asked. Size 0 skips the loop and still leaves an
// empty file, which is a valid input here.
bool writeAll(const std::string& file, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // Close comes first in the condition so that the descriptor is released even after a failed
  // write.
  return ::close(fd) == 0 && ok;
}

// Returns false if the file cannot be opened, which the caller takes as no kelb.out. Appends to
// into, so the caller passes an empty string.
bool readAll(const std::string& file, std::string& into) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char chunk[512];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) into.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return true;
}

// The status is in waitpid's raw form and needs the W macros to decode it.
struct ChildRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Forks, gives the child pipes for both outputs, and drains them until both end before reaping it.
ChildRun runDriverInChild() {
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    // Status 127 is neither 0 nor 217, so a failed setup shows up as a wrong exit code.
    if (::chdir(workDir.c_str()) != 0 || devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(outPipe[1], 1) < 0 ||
        ::dup2(errPipe[1], 2) < 0)
      ::_exit(127);
    ::close(devNull);
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    // The child has to end inside this call; if it returned, the child would go on into the
    // parent's code below.
    kelb::processEntry(kelb::runDriver);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ChildRun run;
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  // Both pipes are polled together, because a child blocked on one full pipe would never end the
  // other. End of file needs every write end closed, hence the parent's two closes above.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    for (int k = 0; k < 2; ++k) {
      // Tests for any event, not just POLLIN: a hang-up without data must also lead to the read
      // that returns 0.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[k].fd, chunk, sizeof chunk);
      if (n > 0) {
        into[k]->append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[k].fd);
        // Poll ignores negative descriptors, and two of them end the outer loop.
        fds[k].fd = -1;
      }
    }
  }
  while (::waitpid(pid, &run.status, 0) < 0)
    if (errno != EINTR) std::abort();
  return run;
}

// Accepts upper-case digits only: "0040A1B2" passes, "0040a1b2" does not.
bool isHex8(std::string_view text) {
  if (text.size() != 8) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Covers the two codes that the model assigns, 106 for bad input and 201 for a value out of range.
std::string_view kindAndMessage(std::uint16_t code) {
  switch (code) {
    case 106: return "EINOUTERROR : Invalid input";
    case 201: return "ERANGEERROR : Range check error";
    default: return "(a code the model never gives)";
  }
}

// Cuts the report into five lines, then checks each. The views point into run.out, which must
// outlive them.
void checkReport(const ChildRun& run, std::uint16_t code) {
  std::string_view out = run.out;
  std::string_view lines[5];
  for (auto& line : lines) {
    const std::size_t end = out.find("\r\n");
    if (end == std::string_view::npos) fail("the report is not five CR LF lines", run.out, run.err);
    line = out.substr(0, end);
    out.remove_prefix(end + 2);
  }
  if (!out.empty()) fail("bytes after the report's fifth line", run.out, run.err);
  constexpr std::string_view head = "An unhandled exception occurred at 0x";
  const std::string_view first = lines[0];
  // The length is tested before the later substr calls, which would throw on a start past the end.
  // A matching line has the head, eight digits and " :", hence the 10.
  if (first.substr(0, head.size()) != head || first.size() != head.size() + 10 ||
      first.substr(head.size() + 8) != " :" || !isHex8(first.substr(head.size(), 8)))
    fail("report line 1 is malformed", run.out, run.err);
  if (lines[1] != kindAndMessage(code)) fail("report line 2 names another failure", run.out, run.err);
  if (lines[2] != std::string("  0x") + std::string(first.substr(head.size(), 8)))
    fail("report line 3 does not repeat the address of line 1", run.out, run.err);
  if (lines[3].substr(0, 4) != "  0x" || !isHex8(lines[3].substr(4)))
    fail("report line 4 is not one frame line", run.out, run.err);
  // The first report seen sets the frame line that later ones must repeat.
  if (returnLine.empty()) returnLine = lines[3];
  if (lines[3] != returnLine) fail("the frame line differs from an earlier report's", run.out, run.err);
  if (!lines[4].empty()) fail("report line 5 is not empty", run.out, run.err);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/kelb-fuzz-driver-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  workDir = pattern;
  // Registered after workDir was constructed, so it runs before that string is destroyed. The
  // forked child inherits the handler, and a driver ending through exit() would delete the
  // directory before kelb.out is read.
  std::atexit(removeWorkDir);
  return 0;
}

// Gets the model's prediction, then removes any earlier kelb.out, so that a file found after the
// run is this run's own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kelb::fuzz::ExpectedRun expected =
      kelb::fuzz::referenceRun(std::string_view(reinterpret_cast<const char*>(data), size));
  ::unlink(path("kelb.out").c_str());
  if (!writeAll(path("kelb.in"), data, size)) std::abort();

  const ChildRun run = runDriverInChild();
  // Comes before the exit code is taken, as WEXITSTATUS means something only for a normal exit.
  if (!WIFEXITED(run.status)) fail("the run ended by signal " + std::to_string(WTERMSIG(run.status)), run.out, run.err);
  if (!run.err.empty()) fail("standard error is not empty", run.out, run.err);
  const int exitCode = WEXITSTATUS(run.status);
  std::string kelbOut;
  const bool outExists = readAll(path("kelb.out"), kelbOut);

  if (expected.succeeds) {
    if (exitCode != 0) fail("expected exit 0, got " + std::to_string(exitCode), run.out, run.err);
    if (!run.out.empty()) fail("a successful run wrote to standard output", run.out, run.err);
    // Count 3 and cost 40 give the seven bytes "3\r\n40\r\n"; the whole file must match.
    const std::string want = std::to_string(expected.count) + "\r\n" + std::to_string(expected.cost) + "\r\n";
    if (!outExists || kelbOut != want)
      fail("kelb.out holds \"" + kelbOut + "\", expected \"" + want + "\"", run.out, run.err);
  } else {
    if (exitCode != 217) fail("expected exit 217, got " + std::to_string(exitCode), run.out, run.err);
    if (outExists) fail("a failed run left a kelb.out", run.out, run.err);
    checkReport(run, expected.errorCode);
  }
  return 0;
}
