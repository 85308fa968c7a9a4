#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/emulation.h"
#include "support/failing_flock.h"
#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

const std::string EXAMPLE_INPUT = "3 5\r\n2\r\n1\r\n3\r\n";
const std::string PRIOR_OUTPUT = "an earlier kelb.out\r\n";

// An exclusive lock held by this process, the other process from kelb's view,
// on a descriptor that kelb does not inherit.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};

enum class Output {
  Absent,     // no kelb.out exists afterwards
  Prior,      // kelb.out still holds what it held before the run
  Directory,  // kelb.out is still the directory it was
  Link,       // kelb.out is still the symbolic link to `outputBytes` it was
  Holds,      // kelb.out holds `outputBytes`
};

struct FileFailure {
  const char* name;
  std::function<std::unique_ptr<HeldLock>(const fs::path& dir, RunOptions& options)> prepare;
  std::string kindLine;
  CheckSite site;
  Output output;
  std::string outputBytes = {};
};

void PrintTo(const FileFailure& failure, std::ostream* out) { *out << failure.name; }

using Prepared = std::unique_ptr<HeldLock>;

// Prepares kelb.in with these bytes and, optionally, an existing kelb.out.
auto withInput(std::string bytes, bool priorOutput = false) {
  return [bytes, priorOutput](const fs::path& dir, RunOptions&) -> Prepared {
    writeFile(dir / "kelb.in", bytes);
    if (priorOutput) writeFile(dir / "kelb.out", PRIOR_OUTPUT);
    return nullptr;
  };
}

const std::string NOT_FOUND = "EINOUTERROR : File not found";
const std::string ACCESS_DENIED = "EINOUTERROR : Access denied";
const std::string INVALID_INPUT = "EINOUTERROR : Invalid input";
const std::string DISK_FULL = "EINOUTERROR : Disk Full";
const std::string INVALID_FILENAME = "EINOUTERROR : Invalid filename";

// kelb.in a link to this target, and an existing kelb.out.
auto inputLinkTo(std::string target) {
  return [target](const fs::path& dir, RunOptions&) -> Prepared {
    fs::create_symlink(target, dir / "kelb.in");
    writeFile(dir / "kelb.out", PRIOR_OUTPUT);
    return nullptr;
  };
}

const FileFailure fileFailures[] = {
    {"InputMissing", [](const fs::path&, RunOptions&) -> Prepared { return nullptr; }, NOT_FOUND, OPEN_INPUT,
     Output::Absent},
    {"InputMissingOutputKept",
     [](const fs::path& dir, RunOptions&) -> Prepared {
       writeFile(dir / "kelb.out", PRIOR_OUTPUT);
       return nullptr;
     },
     NOT_FOUND, OPEN_INPUT, Output::Prior},
    {"InputIsADirectory",
     [](const fs::path& dir, RunOptions&) -> Prepared {
       fs::create_directory(dir / "kelb.in");
       writeFile(dir / "kelb.out", PRIOR_OUTPUT);
       return nullptr;
     },
     ACCESS_DENIED, OPEN_INPUT, Output::Prior},
    {"InputLockedByAnotherProcess",
     [](const fs::path& dir, RunOptions&) -> Prepared {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       writeFile(dir / "kelb.out", PRIOR_OUTPUT);
       return std::make_unique<HeldLock>(dir / "kelb.in");
     },
     ACCESS_DENIED, OPEN_INPUT, Output::Prior},
    {"MalformedItemCount", withInput("x 5\r\n", true), INVALID_INPUT, FIRST_LINE, Output::Prior},
    {"MalformedCostLimit", withInput("1 5y\r\n4\r\n", true), INVALID_INPUT, FIRST_LINE, Output::Prior},
    {"MalformedItemValue", withInput("2 9\r\n4\r\n0x5\r\n", true), INVALID_INPUT, ITEM_LINE, Output::Prior},
    {"EmptyInput", withInput("", true), INVALID_INPUT, FIRST_LINE, Output::Prior},
    {"InputEndsAfterTheItemCount", withInput("3", true), INVALID_INPUT, FIRST_LINE, Output::Prior},
    {"InputEndsAfterTheFirstLine", withInput("3 5\r\n", true), INVALID_INPUT, ITEM_LINE, Output::Prior},
    {"InputEndsAfterAnItemLine", withInput("3 5\r\n2\r\n1", true), INVALID_INPUT, ITEM_LINE, Output::Prior},
    // A dangling link is judged by the path the OS resolved.
    {"InputLinkIntoAMissingDirectory", inputLinkTo("nodir/x"), INVALID_FILENAME, OPEN_INPUT, Output::Prior},
    {"InputLinkToAMissingFile", inputLinkTo("x"), NOT_FOUND, OPEN_INPUT, Output::Prior},
    {"OutputLinkIntoAMissingDirectory",
     [](const fs::path& dir, RunOptions&) -> Prepared {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       fs::create_symlink("nodir/x", dir / "kelb.out");
       return nullptr;
     },
     INVALID_FILENAME, OPEN_OUTPUT, Output::Link, "nodir/x"},
    {"OutputIsADirectory",
     [](const fs::path& dir, RunOptions&) -> Prepared {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       fs::create_directory(dir / "kelb.out");
       return nullptr;
     },
     ACCESS_DENIED, OPEN_OUTPUT, Output::Directory},
    {"OutputIsReadOnlyEvenForRoot",
     [](const fs::path& dir, RunOptions&) -> Prepared {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       writeFile(dir / "kelb.out", PRIOR_OUTPUT);
       ::chmod((dir / "kelb.out").c_str(), 0444);
       return nullptr;
     },
     ACCESS_DENIED, OPEN_OUTPUT, Output::Prior},
    {"OutputLockedByAnotherProcessIsNotTruncated",
     [](const fs::path& dir, RunOptions&) -> Prepared {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       writeFile(dir / "kelb.out", PRIOR_OUTPUT);
       return std::make_unique<HeldLock>(dir / "kelb.out");
     },
     ACCESS_DENIED, OPEN_OUTPUT, Output::Prior},
    // A character device flushes at each line end, so the first one fails.
    {"OutputIsAFullDevice",
     [](const fs::path& dir, RunOptions&) -> Prepared {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       fs::create_symlink("/dev/full", dir / "kelb.out");
       return nullptr;
     },
     DISK_FULL, COUNT_LINE, Output::Link, "/dev/full"},
    // A regular file gets its bytes only at the close, where the write falls short.
    {"ShortWriteAtClose",
     [](const fs::path& dir, RunOptions& options) -> Prepared {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       writeFile(dir / "kelb.out", PRIOR_OUTPUT);
       options.fileSizeLimit = 3;
       return nullptr;
     },
     DISK_FULL, CLOSE_OUTPUT, Output::Holds, "2\r\n"},
    {"NoRoomAtAllAtClose",
     [](const fs::path& dir, RunOptions& options) -> Prepared {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       options.fileSizeLimit = 0;
       return nullptr;
     },
     DISK_FULL, CLOSE_OUTPUT, Output::Holds, ""},
};

class FileFailures : public ::testing::TestWithParam<FileFailure> {};

TEST_P(FileFailures, ReportTheFailureAndLeaveKelbOutAsExpected) {
  const FileFailure& failure = GetParam();
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  const Prepared held = failure.prepare(dir.path(), options);
  const auto inputBefore = fs::is_regular_file(dir / "kelb.in") ? readFile(dir / "kelb.in") : std::nullopt;

  const RunResult run = runProgram(options);

  ASSERT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  expectFailureReport(run.out, failure.kindLine, failure.site);
  if (inputBefore) {
    EXPECT_EQ(readFile(dir / "kelb.in"), inputBefore);
  }

  const fs::path out = dir / "kelb.out";
  switch (failure.output) {
    case Output::Absent: EXPECT_FALSE(fs::exists(fs::symlink_status(out))); break;
    case Output::Prior: EXPECT_EQ(readFile(out), PRIOR_OUTPUT); break;
    case Output::Directory:
      EXPECT_TRUE(fs::is_directory(out));
      EXPECT_TRUE(fs::is_empty(out));
      break;
    case Output::Link:
      EXPECT_TRUE(fs::is_symlink(out));
      EXPECT_EQ(fs::read_symlink(out), failure.outputBytes);
      break;
    case Output::Holds: EXPECT_EQ(readFile(out), failure.outputBytes); break;
  }
}

INSTANTIATE_TEST_SUITE_P(RealConditions, FileFailures, ::testing::ValuesIn(fileFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Beside the 0444 case above: as root, one write bit for anybody makes
// kelb.out writable, and only a file with none at all is read-only.
TEST(OutputModes, OnlyAFileWithNoWriteBitIsReadOnlyForRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may write where the owner's write bit is missing";
  const struct {
    mode_t mode;
    bool readOnly;
  } modes[] = {
      {0464, false}, {0446, false}, {0644, false}, {0200, false}, {0020, false},
      {0002, false}, {0555, true},  {0400, true},  {0000, true},
  };
  for (const auto& row : modes) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(row.mode));
    SCOPED_TRACE(std::string("mode ") + mode);
    TempDir dir;
    writeFile(dir / "kelb.in", EXAMPLE_INPUT);
    writeFile(dir / "kelb.out", PRIOR_OUTPUT);
    ASSERT_EQ(::chmod((dir / "kelb.out").c_str(), row.mode), 0);
    const RunResult run = runKelb(dir.path());

    ASSERT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.err, "");
    if (row.readOnly) {
      EXPECT_EQ(run.exitCode, 217);
      expectFailureReport(run.out, ACCESS_DENIED, OPEN_OUTPUT);
      EXPECT_EQ(readFile(dir / "kelb.out"), PRIOR_OUTPUT);
    } else {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(readFile(dir / "kelb.out"), "2\r\n3\r\n");
    }
  }
}

// Every flock of the run answered as one kind of file system answers it. One
// that keeps no locks at all gives the run of a file system that locks; a lock
// held elsewhere, and any other refusal, fail the open of kelb.in and leave
// an earlier kelb.out alone.
TEST(FlockRefused, OnlyAFileSystemWithoutLocksLetsTheRunGoOn) {
  KELB_SKIP_UNDER_QEMU_USER("qemu gives the program no seccomp filter, which refuses the call here");
  const struct {
    const char* what;
    int error;
    std::string kindLine;  // empty for a run that succeeds
  } rows[] = {
      {"ENOLCK", ENOLCK, ""},
      {"ENOSYS", ENOSYS, ""},
      {"EOPNOTSUPP", EOPNOTSUPP, ""},
      {"EWOULDBLOCK", EWOULDBLOCK, ACCESS_DENIED},
      {"EINVAL", EINVAL, "EXCEPTION : Unknown Run-Time error : 162"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir / "kelb.in", EXAMPLE_INPUT);
    writeFile(dir / "kelb.out", PRIOR_OUTPUT);
    RunOptions options;
    options.workDir = dir.path();
    const int error = row.error;
    options.inChild = [error] { failFlockWith(error); };

    const RunResult run = runProgram(options);

    ASSERT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(dir / "kelb.in"), EXAMPLE_INPUT);
    if (row.kindLine.empty()) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(readFile(dir / "kelb.out"), "2\r\n3\r\n");
    } else {
      EXPECT_EQ(run.exitCode, 217);
      expectFailureReport(run.out, row.kindLine, OPEN_INPUT);
      EXPECT_EQ(readFile(dir / "kelb.out"), PRIOR_OUTPUT);
    }
  }
}

}  // namespace
}  // namespace kelb::test
