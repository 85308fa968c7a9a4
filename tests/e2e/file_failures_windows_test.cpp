// File failures that Windows itself produces for kelb.exe, run under Wine:
// each ends with the five-line report at the check of the step that failed,
// and kelb.out is left as it must be.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "e2e/file_failures.h"
#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

// Another Windows process that holds a file open until it is destroyed:
// `how` is the holder's access, "read" or "write", and " sharing" after it
// when the holder lets others open the file too.
class HeldFile {
 public:
  HeldFile(const fs::path& file, const char* how) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE holderIn = nullptr, holderOut = nullptr, said = nullptr;
    if (!::CreatePipe(&holderIn, &input_, &inherit, 0) || !::CreatePipe(&said, &holderOut, &inherit, 0))
      throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(said, HANDLE_FLAG_INHERIT, 0);
    std::wstring line = L"\"" + fs::path(probePath("probe_hold_file")).wstring() + L"\" \"" + file.wstring() + L"\" " +
                        fs::path(how).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = holderIn;
    startup.hStdOutput = holderOut;
    startup.hStdError = holderOut;
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    ::CloseHandle(holderIn);
    ::CloseHandle(holderOut);
    if (!started) throw std::runtime_error("cannot start probe_hold_file");
    ::CloseHandle(process.hThread);
    process_ = process.hProcess;
    std::string text;
    char chunk[64];
    DWORD count = 0;
    while (text.find('\n') == std::string::npos && ::ReadFile(said, chunk, sizeof chunk, &count, nullptr) && count != 0)
      text.append(chunk, count);
    ::CloseHandle(said);
    EXPECT_EQ(text, "held\r\n") << "the holder could not open " << file;
  }
  ~HeldFile() {
    ::CloseHandle(input_);  // the holder closes the file and ends
    ::WaitForSingleObject(process_, INFINITE);
    ::CloseHandle(process_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;
};

enum class Output {
  Absent,     // no kelb.out exists afterwards
  Prior,      // kelb.out still holds what it held before the run
  Directory,  // kelb.out is still the directory it was
};

using Prepared = std::unique_ptr<HeldFile>;

struct FileFailure {
  const char* name;
  std::function<Prepared(const fs::path& dir)> prepare;
  std::string kindLine;
  CheckSite site;
  Output output;
};

void PrintTo(const FileFailure& failure, std::ostream* out) { *out << failure.name; }

// kelb.in and an earlier kelb.out, one of them held by another process
// (HeldFile's `how`).
auto heldBy(const char* file, const char* how) {
  return [file, how](const fs::path& dir) -> Prepared {
    writeFile(dir / "kelb.in", EXAMPLE_INPUT);
    writeFile(dir / "kelb.out", PRIOR_OUTPUT);
    return std::make_unique<HeldFile>(dir / file, how);
  };
}

const FileFailure fileFailures[] = {
    {"InputMissing", [](const fs::path&) { return Prepared{}; }, "EINOUTERROR : File not found", OPEN_INPUT,
     Output::Absent},
    {"InputIsADirectory",
     [](const fs::path& dir) {
       fs::create_directory(dir / "kelb.in");
       return Prepared{};
     },
     ACCESS_DENIED, OPEN_INPUT, Output::Absent},
    {"OutputIsADirectory",
     [](const fs::path& dir) {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       fs::create_directory(dir / "kelb.out");
       return Prepared{};
     },
     ACCESS_DENIED, OPEN_OUTPUT, Output::Directory},
    {"InputHeldByAnotherProcess", heldBy("kelb.in", "read"), ACCESS_DENIED, OPEN_INPUT, Output::Prior},
    {"OutputHeldByAnotherProcessForReading", heldBy("kelb.out", "read"), ACCESS_DENIED, OPEN_OUTPUT, Output::Prior},
    {"OutputHeldByAnotherProcessForWriting", heldBy("kelb.out", "write"), ACCESS_DENIED, OPEN_OUTPUT, Output::Prior},
    // kelb opens its files without sharing: a holder that shares still has
    // the file open, so kelb's open is refused all the same.
    {"InputHeldByAnotherProcessThatShares", heldBy("kelb.in", "read sharing"), ACCESS_DENIED, OPEN_INPUT,
     Output::Prior},
    {"OutputHeldByAnotherProcessThatShares", heldBy("kelb.out", "write sharing"), ACCESS_DENIED, OPEN_OUTPUT,
     Output::Prior},
};

class FileFailures : public ::testing::TestWithParam<FileFailure> {};

TEST_P(FileFailures, ReportTheFailedStepAndLeaveKelbOutAsItMustBe) {
  const FileFailure& failure = GetParam();
  TempDir dir;
  RunResult run;
  {
    const Prepared held = failure.prepare(dir.path());
    run = runKelb(dir.path());
  }

  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  expectFailureReport(run.out, failure.kindLine, failure.site);
  // clang-format off
  switch (failure.output) {
    case Output::Absent:    EXPECT_FALSE(fs::exists(dir / "kelb.out")); break;
    case Output::Prior:     EXPECT_EQ(readFile(dir / "kelb.out"), PRIOR_OUTPUT); break;
    case Output::Directory: EXPECT_TRUE(fs::is_directory(dir / "kelb.out")); break;
  }
  // clang-format on
}

INSTANTIATE_TEST_SUITE_P(WindowsErrors, FileFailures, ::testing::ValuesIn(fileFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The read-only attribute, for the user who runs the tests: Windows refuses
// to replace such a file for every user, administrators too. Wine maps the
// attribute to the file's Unix write bits, which do not stop the Unix user
// root: there, and only there, kelb.exe replaces kelb.out.
TEST(ReadOnlyAttribute, KeepsKelbOutForTheUserWhoRunsTheTests) {
  TempDir dir;
  writeFile(dir / "kelb.in", EXAMPLE_INPUT);
  writeFile(dir / "kelb.out", PRIOR_OUTPUT);
  ASSERT_TRUE(::SetFileAttributesW((dir / "kelb.out").c_str(), FILE_ATTRIBUTE_READONLY));

  const RunResult run = runKelb(dir.path());

  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.err, "");
  if (wineRunsAsUnixRoot()) {
    SCOPED_TRACE("Wine's expectation: as the Unix root user the attribute stops nothing");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readFile(dir / "kelb.out"), "2\r\n3\r\n");
  } else {
    SCOPED_TRACE("Windows' expectation");
    EXPECT_EQ(run.exitCode, 217);
    expectFailureReport(run.out, ACCESS_DENIED, OPEN_OUTPUT);
    EXPECT_EQ(readFile(dir / "kelb.out"), PRIOR_OUTPUT);
  }
}

}  // namespace
}  // namespace kelb::test
