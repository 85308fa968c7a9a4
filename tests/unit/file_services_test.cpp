// The file services' reads and writes, made to come back short or fail at one
// exact call: on both backends the caller sees the count that came and the
// Windows error number of the failure.
#include "platform/file_services.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/windows_errors.h"
#include "unit/file_services_fixture.h"
#include "unit/injected_calls.h"

namespace kelb::test {
namespace {

using namespace platform;

TEST_F(FileServices, ShortAndFailedTransfersAreReportedAsTheyCame) {
  const Handle output = createForWriting();
  {
    // The three bytes asked for are cut to two, so "ab" gets through; the next call asks for one
    // byte and is cut to none.
    InjectedCalls<calls::write> write({{1, shortTo(2)}, {2, shortTo(0)}});
    // No call here can transfer 99 bytes, so a count left unset shows up.
    DWORD count = 99;
    EXPECT_TRUE(WriteFile(output, "abc", 3, &count));
    EXPECT_EQ(count, 2u) << "a short write is no failure here: the caller goes on";
    EXPECT_TRUE(WriteFile(output, "c", 1, &count));
    EXPECT_EQ(count, 0u);
  }
  // On POSIX the write fault and the read fault below are both EIO, so the Windows number has to
  // depend on the direction of the transfer.
  const std::pair<int, DWORD> writeErrors[] = {{os_error::WRITE_FAULT, windows_error::WRITE_FAULT},
                                               {os_error::DISK_FULL, windows_error::DISK_FULL},
                                               {os_error::READER_GONE, windows_error::PIPE_BEING_CLOSED},
                                               {os_error::BAD_HANDLE, windows_error::INVALID_HANDLE}};
  for (const auto& [error, windows] : writeErrors) {
    // Each pass builds a new object, which numbers its calls from 1 again and puts the default
    // back when the pass ends.
    InjectedCalls<calls::write> write({{1, failWith(error)}});
    DWORD count = 99;
    EXPECT_FALSE(WriteFile(output, "x", 1, &count)) << error;
    EXPECT_EQ(count, 0u) << error;
    EXPECT_EQ(GetLastError(), windows) << error;
  }
  CloseHandle(output);
  // The failed calls return before the default write runs, so no "x" reaches the file.
  EXPECT_EQ(readFile(dir / "out"), "ab");

  const Handle input = openForReading();
  {
    InjectedCalls<calls::read> read({{1, shortTo(1)}, {2, failWith(os_error::READ_FAULT)}});
    char buffer[8] = {};
    DWORD count = 99;
    EXPECT_TRUE(ReadFile(input, buffer, sizeof buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "1");
    EXPECT_FALSE(ReadFile(input, buffer, sizeof buffer, &count));
    // The first read left 1 here, so the failure itself must have set it to zero.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetLastError(), windows_error::READ_FAULT);
  }
  CloseHandle(input);
}

}  // namespace
}  // namespace kelb::test
