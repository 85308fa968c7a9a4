// OS errors that no real condition on this machine produces (a write-protected
// medium, a device fault, an error number the layer never returns), made to
// happen at one exact system call, or taken as a Windows number that no call
// here gives, and followed through the platform layer's table and mapOsError
// to the report.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "failure/failure.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "platform/posix/error_translation.h"
#include "platform/stack_bounds.h"
#include "platform/windows_errors.h"
#include "support/temp_dir.h"
#include "textio/integer_reader.h"
#include "textio/io_result.h"
#include "textio/standard_channels.h"
#include "textio/text_channel.h"
#include "textio/text_writer.h"
#include "textio/textio_testing.h"
#include "unit/injected_calls.h"

namespace kelb {
namespace {

namespace fs = std::filesystem;
using platform::OsCall;
using test::InjectedCalls;
using test::SystemCalls;

TEST(WindowsErrorFromErrno, FollowsTheTableForEveryCall) {
  // clang-format off
  const std::pair<int, platform::DWORD> table[] = {
      {ENOENT, 2},        {ENOTDIR, 3}, {EACCES, 5},  {EPERM, 5},  {EISDIR, 5},  {EWOULDBLOCK, 32},
      {EBUSY, 32},        {ETXTBSY, 32}, {EMFILE, 4}, {ENFILE, 4}, {EBADF, 6},   {EROFS, 19},
      {ENOSPC, 112},      {EFBIG, 112}, {EDQUOT, 112}, {EPIPE, 232}, {ENAMETOOLONG, 206},
      {ELOOP, 1921},
      // Anything else is a general failure.
      {EINVAL, 31},       {ENXIO, 31},  {EOVERFLOW, 31}, {0, 31},
  };
  // clang-format on
  for (const OsCall call : {OsCall::Open, OsCall::Read, OsCall::Write, OsCall::Other})
    for (const auto& [error, windows] : table)
      EXPECT_EQ(platform::windowsErrorFromErrno(error, call), windows)
          << "errno " << error << " on call " << static_cast<int>(call);
}

TEST(WindowsErrorFromErrno, TellsAReadFaultFromAWriteFault) {
  EXPECT_EQ(platform::windowsErrorFromErrno(EIO, OsCall::Read), platform::windows_error::READ_FAULT);
  EXPECT_EQ(platform::windowsErrorFromErrno(EIO, OsCall::Write), platform::windows_error::WRITE_FAULT);
  EXPECT_EQ(platform::windows_error::READ_FAULT, 30u);
  EXPECT_EQ(platform::windows_error::WRITE_FAULT, 29u);
}

// Runs `fail` in a child whose standard output is a pipe, after the whole
// start-up, exactly as the driver meets an error; returns what the child wrote.
struct ChildReport {
  std::string out;
  int exitCode = -1;
};

ChildReport reportOf(const std::function<void()>& fail) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    setConsoleMode(true);
    platform::recordStackSegment();
    runStartup();
    fail();
    ::_exit(1);  // the check did not fire
  }
  ::close(fds[1]);
  ChildReport report;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) report.out.append(chunk, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) report.exitCode = WEXITSTATUS(status);
  return report;
}

std::string lineOf(const std::string& text, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = text.find("\r\n", start);
    if (start == std::string::npos) return "<missing>";
    start += 2;
  }
  const std::size_t end = text.find("\r\n", start);
  return end == std::string::npos ? "<unterminated>" : text.substr(start, end - start);
}

// The channel statements a row can make fail, on the files of a temp dir:
// kelb.in holds "1 2" and kelb.out an older output.
enum class Statement { OpenRead, Read, OpenWrite, CloseWithNothingPending, CloseWithBytesPending };

// In the child: the first call of one system call during the statement fails
// with the errno, and the statement is checked as the driver checks it.
template <auto Entry>
std::function<void()> failing(int error, Statement statement, const test::TempDir& dir) {
  return [=, path = dir.path()] {
    TextChannel channel;
    const bool reading = statement == Statement::OpenRead || statement == Statement::Read;
    assignName(channel, (path / (reading ? "kelb.in" : "kelb.out")).string());
    const bool failsInTheOpen = statement == Statement::OpenRead || statement == Statement::OpenWrite;
    std::optional<InjectedCalls<Entry>> injected;
    const auto inject = [&injected, error] {
      injected.emplace(std::map<int, test::Outcome>{{1, test::failWith(error)}});
    };
    if (failsInTheOpen) inject();
    if (reading)
      openRead(channel);
    else
      openWrite(channel);
    CHECK_IO();
    if (statement == Statement::CloseWithBytesPending) writeInteger(channel, 5, 0);
    if (!failsInTheOpen) inject();
    // skipLine keeps a failed refill's code; readInteger would put 106 over it.
    if (statement == Statement::Read)
      skipLine(channel);
    else
      closeChannel(channel);
    CHECK_IO();
  };
}

template <std::uint32_t OsError>
void failWithOsError() {
  setLastOsError(OsError);
  mapOsError();
  CHECK_IO();
}

TEST(OsErrorChain, ReachesLineTwoOfTheReport) {
  using S = Statement;
  const test::TempDir dir;
  // The line for a code with no message of its own.
  const std::string unknown = "EXCEPTION : Unknown Run-Time error : ";
  const struct {
    const char* what;
    std::function<void()> fail;
    std::string line2;
  } cases[] = {
      {"EROFS on open", failing<&SystemCalls::open>(EROFS, S::OpenWrite, dir), unknown + "150"},
      {"EIO on write", failing<&SystemCalls::write>(EIO, S::CloseWithNothingPending, dir), unknown + "160"},
      {"EIO on read", failing<&SystemCalls::read>(EIO, S::Read, dir), unknown + "161"},
      {"unlisted errno", failing<&SystemCalls::open>(ENXIO, S::OpenRead, dir), unknown + "162"},
      {"ELOOP", failing<&SystemCalls::open>(ELOOP, S::OpenRead, dir), unknown + "1921"},
      {"lock held", failing<&SystemCalls::flock>(EWOULDBLOCK, S::OpenRead, dir), "EINOUTERROR : Access denied"},
      // 206 is both the Windows number for a name too long and a code with a
      // row of its own; the number passes through unchanged and takes that row.
      {"ENAMETOOLONG", failing<&SystemCalls::open>(ENAMETOOLONG, S::OpenRead, dir),
       "EOVERFLOW : Floating point underflow"},
      {"EMFILE", failing<&SystemCalls::open>(EMFILE, S::OpenRead, dir), "EINOUTERROR : Too many open files"},
      {"EBADF", failing<&SystemCalls::write>(EBADF, S::CloseWithNothingPending, dir),
       "EINOUTERROR : Invalid file handle"},
      {"EIO on fstat", failing<&SystemCalls::fstat>(EIO, S::OpenRead, dir), unknown + "161"},
      {"EIO on ftruncate", failing<&SystemCalls::ftruncate>(EIO, S::OpenWrite, dir), unknown + "160"},
      {"ENOSPC, nothing pending", failing<&SystemCalls::write>(ENOSPC, S::CloseWithNothingPending, dir),
       unknown + "112"},
      {"ENOSPC, bytes pending", failing<&SystemCalls::write>(ENOSPC, S::CloseWithBytesPending, dir),
       "EINOUTERROR : Disk Full"},
      {"OS error 53", failWithOsError<53>, unknown + "053"},
      {"OS error 65536 + 53", failWithOsError<65536 + 53>, unknown + "053"},
  };
  for (const auto& row : cases) {
    test::writeFile(dir / "kelb.in", "1 2");
    test::writeFile(dir / "kelb.out", "an older output");
    const ChildReport report = reportOf(row.fail);
    EXPECT_EQ(report.exitCode, 217) << row.what;
    EXPECT_EQ(lineOf(report.out, 1), row.line2) << row.what << "\n" << report.out;
    // The address of the check heads lines 1 and 3.
    const std::string line1 = lineOf(report.out, 0);
    ASSERT_EQ(line1.size(), 37u + 8 + 2) << row.what << ": " << line1;
    EXPECT_EQ(line1.substr(0, 37), "An unhandled exception occurred at 0x");
    EXPECT_EQ(lineOf(report.out, 2), "  0x" + line1.substr(37, 8)) << row.what;
  }
}

}  // namespace
}  // namespace kelb
