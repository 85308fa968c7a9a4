// The text channel over the real kernel32: the error numbers that Windows
// gives for failed opens reach GetLastError and mapOsError unchanged, and the
// channel's codes follow from them.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/file_services.h"
#include "platform/windows_errors.h"
#include "support/temp_dir.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"
#include "textio/textio_testing.h"

namespace kelb {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps \r\n as given; text mode would write \r\r\n. The temporary stream closes at
// the end of the statement, so no handle of its own hinders a later open with share mode 0.
void writeBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Another opener of the file, for reading with the share mode given, for as
// long as it lives: kernel32 itself, so that what the backend does with its
// own opens cannot change it.
class Holder {
 public:
  Holder(const fs::path& file, DWORD shareMode)
      : handle_(::CreateFileA(file.string().c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "the holder could not open " << file;
  }
  ~Holder() { ::CloseHandle(handle_); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

 private:
  HANDLE handle_;
};

// One open that has to fail. prepare sets up the directory before the open; writing picks access
// and disposition. The two expected numbers are kept apart because Windows's error and the
// channel's code are separate scales: they agree in these rows, but a sharing violation ends as 5.
struct OpenFailure {
  const char* name;
  const char* file;  // relative to the test's directory
  bool writing;
  std::function<void(const fs::path& dir)> prepare;
  platform::DWORD windowsError;  // what GetLastError gives
  std::uint16_t code;            // what reaches ioResult
};

// googletest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failure would show the struct's raw bytes.
void PrintTo(const OpenFailure& failure, std::ostream* out) { *out << failure.name; }

// A missing file in an existing directory is 2, a missing directory on the way 3. Opening for
// output creates the file, so a plain missing file has no output row.
const OpenFailure openFailures[] = {
    {"MissingFile", "kelb.in", false, [](const fs::path&) {}, platform::windows_error::FILE_NOT_FOUND, 2},
    {"MissingDirectory", "absent\\kelb.in", false, [](const fs::path&) {}, platform::windows_error::PATH_NOT_FOUND, 3},
    {"MissingDirectoryForOutput", "absent\\kelb.out", true, [](const fs::path&) {},
     platform::windows_error::PATH_NOT_FOUND, 3},
    {"DirectoryForInput", "kelb.in", false, [](const fs::path& dir) { fs::create_directory(dir / "kelb.in"); },
     platform::windows_error::ACCESS_DENIED, 5},
    {"DirectoryForOutput", "kelb.out", true, [](const fs::path& dir) { fs::create_directory(dir / "kelb.out"); },
     platform::windows_error::ACCESS_DENIED, 5},
};

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {
 protected:
  // The result code is kept outside the channel, so a test cut short by a failure could hand it to
  // the next.
  void TearDown() override { clearIoResult(); }
};

// Fails the same open twice: first straight through CreateFileA, to see Windows's own number, then
// through the channel, to see the code made from it.
TEST_P(OpenFailures, GiveWindowsOwnErrorAndItsCode) {
  const OpenFailure& failure = GetParam();
  test::TempDir dir;
  failure.prepare(dir.path());
  const std::string name = (dir.path() / failure.file).string();

  const platform::Handle handle =
      platform::CreateFileA(name.c_str(), failure.writing ? platform::file_access::WRITE : platform::file_access::READ,
                            0, true,
                            failure.writing ? platform::file_disposition::CREATE_OR_TRUNCATE
                                            : platform::file_disposition::EXISTING_ONLY,
                            platform::file_attribute::NORMAL);
  EXPECT_EQ(handle, platform::handle_value::INVALID);
  // Read at once, before the channel's calls can replace the thread's last error.
  EXPECT_EQ(platform::GetLastError(), failure.windowsError);

  TextChannel channel;
  assignName(channel, name);
  failure.writing ? openWrite(channel) : openRead(channel);
  EXPECT_EQ(ioResult(), failure.code);
  EXPECT_EQ(lastOsError(), 0u);
  EXPECT_EQ(channel.mode, ChannelMode::Closed);
}

// The row's name becomes part of the test name, so it has to be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, OpenFailures, ::testing::ValuesIn(openFailures),
                         [](const auto& info) { return std::string(info.param.name); });

class WindowsChannel : public ::testing::Test {
 protected:
  void TearDown() override { clearIoResult(); }
  test::TempDir dir;
};

// Share mode 0 holds against every other opener, inside the process too,
// and whether that opener shares or not: the file is open elsewhere, which
// share mode 0 refuses.
TEST_F(WindowsChannel, AFileHeldOpenGivesASharingViolationWhetherTheHolderSharesOrNot) {
  writeBytes(dir.path() / "kelb.in", "1 2\r\n");
  const std::string name = (dir.path() / "kelb.in").string();
  for (const DWORD shareMode : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    SCOPED_TRACE("the holder's share mode " + std::to_string(shareMode));
    const Holder holder(dir.path() / "kelb.in", shareMode);
    const platform::Handle handle =
        platform::CreateFileA(name.c_str(), platform::file_access::READ, 0, true,
                              platform::file_disposition::EXISTING_ONLY, platform::file_attribute::NORMAL);
    EXPECT_EQ(handle, platform::handle_value::INVALID);
    EXPECT_EQ(platform::GetLastError(), platform::windows_error::SHARING_VIOLATION);
    if (handle != platform::handle_value::INVALID) platform::CloseHandle(handle);

    TextChannel channel;
    assignName(channel, name);
    openRead(channel);
    EXPECT_EQ(ioResult(), 5);
    EXPECT_EQ(channel.mode, ChannelMode::Closed);
    if (channel.mode != ChannelMode::Closed) closeChannel(channel);
    clearIoResult();
  }
}

TEST_F(WindowsChannel, OpenWriteEmptiesAnExistingFileAndForwardSlashesSeparate) {
  fs::create_directory(dir.path() / "sub");
  writeBytes(dir.path() / "sub" / "kelb.out", "an earlier kelb.out\r\n");
  std::string name = (dir.path() / "sub").string() + "/kelb.out";

  TextChannel channel;
  assignName(channel, name);
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(std::string(channel.name, channel.nameLength).find('/'), std::string::npos);
  // Measured while the channel is still open: the 21 old bytes go at the open, not at the close.
  EXPECT_EQ(fs::file_size(dir.path() / "sub" / "kelb.out"), 0u);
  closeChannel(channel);
  EXPECT_EQ(ioResult(), 0);
}

// NUL is a character device: its channel flushes at each line end and is
// never closed.
TEST_F(WindowsChannel, TheNulDeviceIsACharacterDevice) {
  TextChannel channel;
  assignName(channel, "NUL");
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_TRUE(isCharDevice(channel.handle));
  EXPECT_TRUE(channel.flushEachLine);
  // Has to report 0 even so: leaving the device's handle open counts as a successful close.
  closeChannel(channel);
  EXPECT_EQ(ioResult(), 0);
}

}  // namespace
}  // namespace kelb
