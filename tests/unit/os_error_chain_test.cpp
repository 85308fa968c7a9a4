// OS errors that no real condition on this machine produces (a write-protected
// medium, a device fault, an error number the layer never returns), followed
// from errno through the platform layer's table and mapOsError to the report.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "failure/failure.h"
#include "failure/run_error.h"
#include "failure/startup.h"
#include "platform/posix/error_translation.h"
#include "platform/process_services.h"
#include "textio/io_result.h"
#include "textio/standard_channels.h"
#include "textio/text_channel.h"

namespace kelb {
namespace {

using platform::OsCall;

TEST(WindowsErrorFromErrno, FollowsTheTableForEveryCall) {
  const std::pair<int, platform::DWORD> table[] = {
      {ENOENT, 2},        {ENOTDIR, 3}, {EACCES, 5},  {EPERM, 5},  {EISDIR, 5},  {EWOULDBLOCK, 32},
      {EBUSY, 32},        {ETXTBSY, 32}, {EMFILE, 4}, {ENFILE, 4}, {EBADF, 6},   {EROFS, 19},
      {ENOSPC, 112},      {EFBIG, 112}, {EDQUOT, 112}, {EPIPE, 232}, {ENAMETOOLONG, 206},
      // Anything else is a general failure.
      {ELOOP, 31},        {EINVAL, 31}, {ENXIO, 31},  {EOVERFLOW, 31}, {0, 31},
  };
  for (const OsCall call : {OsCall::Open, OsCall::Read, OsCall::Write, OsCall::Other})
    for (const auto& [error, windows] : table)
      EXPECT_EQ(platform::windowsErrorFromErrno(error, call), windows)
          << "errno " << error << " on call " << static_cast<int>(call);
}

TEST(WindowsErrorFromErrno, TellsAReadFaultFromAWriteFault) {
  EXPECT_EQ(platform::windowsErrorFromErrno(EIO, OsCall::Read), platform::ERROR_READ_FAULT);
  EXPECT_EQ(platform::windowsErrorFromErrno(EIO, OsCall::Write), platform::ERROR_WRITE_FAULT);
  EXPECT_EQ(platform::ERROR_READ_FAULT, 30u);
  EXPECT_EQ(platform::ERROR_WRITE_FAULT, 29u);
}

class MapOsError : public ::testing::Test {
 protected:
  void TearDown() override {
    clearIoResult();
    setLastOsError(0);
  }
  static std::uint16_t mapped(std::uint32_t osError) {
    clearIoResult();
    setLastOsError(osError);
    mapOsError();
    EXPECT_EQ(lastOsError(), 0u) << osError;
    return ioResult();
  }
};

TEST_F(MapOsError, DeviceErrorsMoveUpAndSharingViolationIsAccessDenied) {
  for (std::uint32_t error = 19; error <= 31; ++error) EXPECT_EQ(mapped(error), error + 131) << error;
  EXPECT_EQ(mapped(19), 150);
  EXPECT_EQ(mapped(31), 162);
  EXPECT_EQ(mapped(32), 5);
}

TEST_F(MapOsError, KeepsEveryOtherNumberInItsLow16Bits) {
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {2, 2},         {3, 3},          {5, 5},         {18, 18},       {33, 33},       {53, 53},
      {109, 109},     {112, 112},      {206, 206},     {232, 232},     {65535, 65535},
      {65536 + 2, 2}, {0x12345, 0x2345}, {0xFFFFFFFF, 0xFFFF},
      // Only the number itself is looked at: a large number whose low bits
      // fall on 19 or 32 is not a device error or a sharing violation.
      {65536 + 19, 19}, {65536 + 32, 32},
  };
  for (const auto& [error, code] : cases) EXPECT_EQ(mapped(error), code) << error;
}

// Runs `fail` in a child whose standard output is a pipe, after the whole
// start-up, exactly as the driver meets an error; returns what the child wrote.
struct ChildReport {
  std::string out;
  int exitCode = -1;
};

ChildReport reportOf(void (*fail)()) {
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

template <int Error, OsCall Call>
void failWithErrno() {
  setLastOsError(platform::windowsErrorFromErrno(Error, Call));
  mapOsError();
  CHECK_IO();
}

template <std::uint32_t OsError>
void failWithOsError() {
  setLastOsError(OsError);
  mapOsError();
  CHECK_IO();
}

TEST(OsErrorChain, ReachesLineTwoOfTheReport) {
  const struct {
    const char* what;
    void (*fail)();
    std::string_view line2;
  } cases[] = {
      {"EROFS on open", failWithErrno<EROFS, OsCall::Open>, "EXCEPTION : Unknown Run-Time error : 150"},
      {"EIO on write", failWithErrno<EIO, OsCall::Write>, "EXCEPTION : Unknown Run-Time error : 160"},
      {"EIO on read", failWithErrno<EIO, OsCall::Read>, "EXCEPTION : Unknown Run-Time error : 161"},
      {"unlisted errno", failWithErrno<ELOOP, OsCall::Open>, "EXCEPTION : Unknown Run-Time error : 162"},
      {"lock held", failWithErrno<EWOULDBLOCK, OsCall::Open>, "EINOUTERROR : Access denied"},
      // 206 is both the Windows number for a name too long and a code with a
      // row of its own; the number passes through unchanged and takes that row.
      {"ENAMETOOLONG", failWithErrno<ENAMETOOLONG, OsCall::Open>, "EOVERFLOW : Floating point underflow"},
      {"EMFILE", failWithErrno<EMFILE, OsCall::Open>, "EINOUTERROR : Too many open files"},
      {"EBADF", failWithErrno<EBADF, OsCall::Write>, "EINOUTERROR : Invalid file handle"},
      {"OS error 53", failWithOsError<53>, "EXCEPTION : Unknown Run-Time error : 053"},
      {"OS error 65536 + 53", failWithOsError<65536 + 53>, "EXCEPTION : Unknown Run-Time error : 053"},
  };
  for (const auto& row : cases) {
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
