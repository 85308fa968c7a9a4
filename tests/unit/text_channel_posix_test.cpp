// The text channel over POSIX: descriptors, locks, links, terminals, the
// umask and the descriptor limit, and read and close calls scripted to fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "textio/integer_reader.h"
#include "textio/text_writer.h"
#include "textio/textio_testing.h"
#include "unit/channel_fixture.h"
#include "unit/injected_calls.h"
#include "unit/process_io_posix.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

enum class Op { OpenRead, OpenWrite };

const char* name(Op op) { return op == Op::OpenRead ? "openRead" : "openWrite"; }

void open(TextChannel& channel, Op op) {
  if (op == Op::OpenRead)
    openRead(channel);
  else
    openWrite(channel);
}

TEST_F(ChannelTest, OpenOnAnOpenChannelClosesItFirst) {
  openOutput("data");
  writeInteger(channel, 42, 0);
  const auto descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = descriptors();
  // The pending output is written by the implicit close, and the old handle's
  // lock is gone, or the new open would be refused.
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(descriptors(), before);
  EXPECT_EQ(readInteger(channel), 42);
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(descriptors(), before);
  EXPECT_EQ(readInteger(channel), 42) << "reading starts again at the beginning";
}

TEST_F(ChannelTest, FailedImplicitCloseEndsClosedWithoutANewOpen) {
  assignName(channel, "/dev/full");
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  const platform::Handle device = channel.handle;
  writeInteger(channel, 5, 0);
  openRead(channel);
  EXPECT_EQ(ioResult(), run_error::DISK_FULL);
  EXPECT_EQ(channel.mode, ChannelMode::Closed);
  EXPECT_EQ(channel.handle, platform::handle_value::INVALID);
  ::close(static_cast<int>(device));
}

TEST_F(ChannelTest, OsFailuresGiveTheirCodesAndLeaveTheFileAlone) {
  struct Row {
    const char* what;
    Op op;
    std::function<void(const fs::path&)> prepare;  // makes dir/"target" what the row needs
    std::uint16_t code;
  };
  int lockHolder = -1;
  const auto holdLock = [&lockHolder](const fs::path& target) {
    writeFile(target, "held");
    lockHolder = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lockHolder, 0);
    ASSERT_EQ(::flock(lockHolder, LOCK_EX | LOCK_NB), 0);
  };
  const auto readOnly = [](const fs::path& target) {
    writeFile(target, "read-only");
    ::chmod(target.c_str(), 0444);
  };
  const Row rows[] = {
      {"missing file", Op::OpenRead, [](const fs::path&) {}, 2},
      {"directory", Op::OpenRead, [](const fs::path& t) { fs::create_directory(t); }, 5},
      {"directory", Op::OpenWrite, [](const fs::path& t) { fs::create_directory(t); }, 5},
      {"locked elsewhere", Op::OpenRead, holdLock, 5},
      {"locked elsewhere", Op::OpenWrite, holdLock, 5},
      {"read-only", Op::OpenWrite, readOnly, 5},
      {"read-only", Op::OpenRead, readOnly, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + " + " + name(row.op));
    TempDir rowDir;
    const fs::path target = rowDir / "target";
    row.prepare(target);
    const auto before = fs::is_regular_file(target) ? readFile(target) : std::nullopt;
    assignName(channel, target.string());
    open(channel, row.op);
    EXPECT_EQ(ioResult(), row.code);
    EXPECT_EQ(channel.mode, row.code == 0 ? ChannelMode::Input : ChannelMode::Closed);
    if (before) {
      EXPECT_EQ(readFile(target), before) << "not truncated";
    }
    clearIoResult();
    if (channel.mode == ChannelMode::Input) closeChannel(channel);
    if (lockHolder >= 0) ::close(lockHolder);
    lockHolder = -1;
  }
}

using Links = std::vector<std::pair<std::string, std::string>>;  // name, target

// "link" and then link2 to linkN, each leading to the next, the last to target.
Links chainOf(int links, const std::string& target) {
  Links chain;
  for (int i = 1; i <= links; ++i) {
    const std::string name = i == 1 ? "link" : "link" + std::to_string(i);
    chain.emplace_back(name, i == links ? target : "link" + std::to_string(i + 1));
  }
  return chain;
}

// In a link's target, stands for the row's directory as an absolute path.
const std::string rowDirectory = "<row>";

// A dangling link names the path the OS resolved: a missing directory on the
// way to its target is code 3, only a missing last name is 2.
TEST_F(ChannelTest, DanglingLinkGivesTheCodeOfThePathItLeadsTo) {
  const struct {
    const char* what;
    Links links;
    Op op;
    std::uint16_t code;
  } rows[] = {
      {"into a missing directory", {{"link", "nodir/x"}}, Op::OpenRead, run_error::INVALID_FILENAME},
      {"into a missing directory", {{"link", "nodir/x"}}, Op::OpenWrite, run_error::INVALID_FILENAME},
      {"to a missing file", {{"link", "x"}}, Op::OpenRead, run_error::FILE_NOT_FOUND},
      {"absolute, into a missing directory",
       {{"link", "/nonexistent-kelb-dir/x"}},
       Op::OpenRead,
       run_error::INVALID_FILENAME},
      {"to a link into a missing directory",
       {{"link", "second"}, {"second", "sub/nodir/x"}},
       Op::OpenRead,
       run_error::INVALID_FILENAME},
      {"through a directory to a missing file", {{"link", "sub/x"}}, Op::OpenRead, run_error::FILE_NOT_FOUND},
      {"to a link to a missing file",
       {{"link", "sub/second"}, {"sub/second", "x"}},
       Op::OpenRead,
       run_error::FILE_NOT_FOUND},
      {"absolute, to a missing file in an existing directory",
       {{"link", rowDirectory + "/sub/x"}},
       Op::OpenRead,
       run_error::FILE_NOT_FOUND},
      // As many links as the kernel follows on the way.
      {"a chain of 40 links into a missing directory", chainOf(40, "nodir/x"), Op::OpenRead,
       run_error::INVALID_FILENAME},
      {"a chain of 40 links to a missing file", chainOf(40, "sub/x"), Op::OpenRead, run_error::FILE_NOT_FOUND},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.what) + " + " + name(row.op));
    TempDir rowDir;
    fs::create_directory(rowDir / "sub");
    for (auto [link, target] : row.links) {
      if (target.starts_with(rowDirectory)) target.replace(0, rowDirectory.size(), rowDir.path().string());
      fs::create_symlink(target, rowDir / link);
    }
    assignName(channel, (rowDir / "link").string());
    open(channel, row.op);
    EXPECT_EQ(ioResult(), row.code);
    EXPECT_EQ(channel.mode, ChannelMode::Closed);
    clearIoResult();
    EXPECT_FALSE(fs::exists(rowDir / "nodir"));
  }
}

// The root directory always exists: a missing file there is code 2, with
// either separator.
TEST_F(ChannelTest, MissingFileInTheRootDirectoryGivesCode2) {
  const std::string missing = "kelb-missing-" + std::to_string(::getpid());
  ASSERT_FALSE(fs::exists(fs::symlink_status("/" + missing)));
  for (const std::string& name : {"/" + missing, "\\" + missing}) {
    SCOPED_TRACE(name);
    assignName(channel, name);
    openRead(channel);
    EXPECT_EQ(ioResult(), run_error::FILE_NOT_FOUND);
    clearIoResult();
  }
}

// With standard input closed, a file opens on descriptor 0; below a limit of
// three descriptors there is no room to move it above 2.
TEST_F(ChannelTest, NoRoomAboveTheStandardDescriptorsIsTooManyOpenFiles) {
  writeFile(dir / "kelb.in", "1");
  const int savedInput = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(savedInput, 0);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  ::close(STDIN_FILENO);
  struct rlimit three = saved;
  three.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &three), 0);

  assignName(channel, path("kelb.in"));
  openRead(channel);
  const std::uint16_t code = ioResult();
  const bool leftOpen = descriptorOpen(STDIN_FILENO);

  ::setrlimit(RLIMIT_NOFILE, &saved);
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  EXPECT_EQ(code, run_error::TOO_MANY_OPEN_FILES);
  EXPECT_EQ(channel.mode, ChannelMode::Closed);
  EXPECT_FALSE(leftOpen) << "the file stays open on descriptor 0";
  EXPECT_FALSE(lockedElsewhere(path("kelb.in")));
}

// A terminal gives what has been typed, and a refill takes what one read
// returns instead of waiting for a full buffer. Should it read again, the
// terminal's other side goes away after a while, so the test ends either way.
TEST_F(ChannelTest, RefillFromACharacterDeviceTakesExactlyOneRead) {
  int master = -1, slave = -1;
  struct termios raw {};
  ::cfmakeraw(&raw);
  ASSERT_EQ(::openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  const std::string slavePath = ::ttyname(slave);
  ASSERT_EQ(::write(master, "1 5\r\n", 5), 5);

  assignName(channel, slavePath);
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  ASSERT_GE(threadReadCalls(), 0) << "no read accounting in /proc/thread-self/io";
  std::promise<void> refilled;
  std::thread watchdog([&master, done = refilled.get_future()] {
    if (done.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
      ::close(master);
      master = -1;
    }
  });
  // Asking the kernel takes reads of its own.
  const long asked = threadReadCalls();
  const long readsBefore = threadReadCalls();
  refillBuffer(channel);
  const long reads = threadReadCalls() - readsBefore - (readsBefore - asked);
  refilled.set_value();
  watchdog.join();

  EXPECT_EQ(reads, 1);
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(channel.bufferPos, 0);
  EXPECT_EQ(std::string(channel.buffer, channel.buffer + channel.bufferEnd), "1 5\r\n");
  closeChannel(channel);
  EXPECT_TRUE(descriptorOpen(slave));
  ::close(slave);
  if (master >= 0) ::close(master);
}

class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

TEST_F(ChannelTest, NewFileGetsReadAndWriteForAllLessTheUmask) {
  for (const mode_t mask : {0000, 0022, 0077}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    fs::remove(dir / "kelb.out");
    {
      const Umask umask(mask);
      openOutput();
    }
    closeChannel(channel);
    struct stat info {};
    ASSERT_EQ(::stat(path("kelb.out").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  }
}

// A terminal opened as kelb.in must not become the controlling terminal of a
// process that has none (or a Ctrl-C typed there would end it). Only a
// session leader without one can gain it: a child makes itself such a leader.
TEST_F(ChannelTest, OpeningATerminalNeverMakesItTheControllingTerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string slavePath = ::ttyname(slave);
  enum Outcome { NoControllingTerminal = 0, ControllingTerminal = 1, SetupFailed = 2 };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setsid() < 0) ::_exit(SetupFailed);
    assignName(channel, slavePath);
    openRead(channel);
    if (ioResult() != 0) ::_exit(SetupFailed);
    const int terminal = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
    ::_exit(terminal >= 0 ? ControllingTerminal : NoControllingTerminal);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(slave);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), NoControllingTerminal);
}

TEST_F(ChannelTest, CloseReportsAFailedFlushAndStillReleasesTheChannel) {
  for (const bool pending : {false, true}) {
    SCOPED_TRACE(pending ? "bytes pending" : "nothing pending");
    assignName(channel, "/dev/full");
    openWrite(channel);
    ASSERT_EQ(ioResult(), 0);
    const platform::Handle device = channel.handle;
    if (pending) writeText(channel, "12", 0);
    closeChannel(channel);
    // 112 is the OS error itself; bytes that were lost make it DISK_FULL.
    EXPECT_EQ(ioResult(), pending ? run_error::DISK_FULL : 112);
    EXPECT_EQ(channel.mode, ChannelMode::Closed);
    EXPECT_EQ(channel.bufferPos, 0);
    clearIoResult();
    ::close(static_cast<int>(device));
  }
}

TEST_F(ChannelTest, EmptyNameUsesTheStandardHandlesAndLeavesThemOpen) {
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::write(input[1], "4 5", 3), 3);
  ::close(input[1]);
  const int device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  StandardHandles handles = standardHandles();
  handles.input = input[0];
  handles.output = output[1];
  replaceStandardHandles(handles);

  assignName(channel, "");
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(channel.handle, input[0]);
  EXPECT_EQ(readInteger(channel), 4);
  closeChannel(channel);
  EXPECT_EQ(channel.handle, input[0]) << "a standard handle stays with the channel";
  EXPECT_TRUE(descriptorOpen(input[0]));

  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_EQ(channel.handle, output[1]);
  EXPECT_FALSE(channel.flushEachLine) << "a pipe is no character device";
  writeText(channel, "ok", 0);
  closeChannel(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_TRUE(descriptorOpen(output[1]));
  char got[3] = {};
  EXPECT_EQ(::read(output[0], got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "ok");

  handles.output = device;
  replaceStandardHandles(handles);
  openWrite(channel);
  ASSERT_EQ(ioResult(), 0);
  EXPECT_TRUE(channel.flushEachLine) << "standard output on a character device";
  closeChannel(channel);
  EXPECT_TRUE(descriptorOpen(device));

  for (const int fd : {input[0], output[0], output[1], device}) ::close(fd);
}

// A read call that comes back short.
TEST_F(ChannelTest, RefillFromACharacterDeviceTakesWhatOneReadGives) {
  assignName(channel, "/dev/zero");
  openRead(channel);
  ASSERT_EQ(ioResult(), 0);
  const platform::Handle device = channel.handle;
  {
    InjectedCalls<&SystemCalls::read> read({{1, shortTo(10)}});
    refillBuffer(channel);
    EXPECT_EQ(read.calls(), 1);
  }
  EXPECT_EQ(ioResult(), 0);
  EXPECT_EQ(channel.bufferEnd, 10);
  closeChannel(channel);
  ::close(static_cast<int>(device));
}

}  // namespace
}  // namespace kelb::test
