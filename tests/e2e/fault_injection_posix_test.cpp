// kelb under hostile conditions, made real: input that goes away between
// runs, a FIFO whose writer is slow or leaves early, an output file cut at
// every byte by a size limit or on a full device, a report cut at every byte
// or blocked and abandoned by its reader, and a second kelb holding the lock.
// Each case states what it loses: at most what nobody asked to keep.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/emulation.h"
#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

using namespace std::chrono_literals;

const std::string kWorkedInput = "3 5\r\n2\r\n1\r\n3\r\n";
const std::string kWorkedOutput = "2\r\n3\r\n";

// A complete five-line failure report naming the failure, and exit 217.
void expectReport(const RunResult& run, const std::string& failure) {
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = reportLines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[1], failure);
  EXPECT_EQ(lines[4], "");
}

void expectSuccess(const RunResult& run) {
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

RunResult runKelbIn(const TempDir& dir, const std::string& input) {
  writeFile(dir / "kelb.in", input);
  return runKelb(dir.path());
}

// --- kelb.in goes away between runs -------------------------------------

struct Disappearance {
  const char* name;
  void (*apply)(const TempDir& dir);
  const char* failure;
};

// Conditions that stop even root from reading the file, where a permission
// change would not. (A removed file, a directory and a lock held by another
// process in its place are among the single file failures.)
const Disappearance kDisappearances[] = {
    {"replaced by a dangling link",
     [](const TempDir& d) {
       std::filesystem::remove(d / "kelb.in");
       std::filesystem::create_symlink("gone", d / "kelb.in");
     },
     "EINOUTERROR : File not found"},
    {"replaced by a link loop",
     [](const TempDir& d) {
       std::filesystem::remove(d / "kelb.in");
       std::filesystem::create_symlink("loop", d / "kelb.in");
       std::filesystem::create_symlink("kelb.in", d / "loop");
     },
     "EXCEPTION : Unknown Run-Time error : 1921"},
};

// Loses nothing: the earlier result in kelb.out is neither emptied nor
// replaced, and the report says why this run could not read.
TEST(FaultInjection, InputTurnedUnreadableBetweenRunsKeepsTheEarlierResult) {
  for (const Disappearance& case_ : kDisappearances) {
    SCOPED_TRACE(case_.name);
    TempDir dir;
    expectSuccess(runKelbIn(dir, kWorkedInput));
    case_.apply(dir);

    expectReport(runKelb(dir.path()), case_.failure);
    EXPECT_EQ(readFile(dir / "kelb.out"), kWorkedOutput);
  }
}

// --- kelb.in as a FIFO -----------------------------------------------------

// Writes the bytes into the FIFO once kelb has opened it for reading, with a
// pause before each byte, then goes away.
class FifoWriter {
 public:
  FifoWriter(std::filesystem::path fifo, std::string bytes, std::chrono::milliseconds pause)
      : thread_([fifo = std::move(fifo), bytes = std::move(bytes), pause] {
          const auto deadline = std::chrono::steady_clock::now() + 10s;
          int fd;
          // Opening without a reader fails with ENXIO instead of blocking.
          while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
                 std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
          if (fd < 0) return;
          ::fcntl(fd, F_SETFL, 0);
          for (const char byte : bytes) {
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
            if (::write(fd, &byte, 1) != 1) break;  // kelb has stopped reading
          }
          ::close(fd);
        }) {}
  ~FifoWriter() { thread_.join(); }

 private:
  std::thread thread_;
};

class FaultInjectionFifo : public ::testing::Test {
 protected:
  // A writer that finds kelb gone must see EPIPE, not die of SIGPIPE.
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

  RunResult runOnFifo(const std::string& bytes, std::chrono::milliseconds pause) {
    if (::mkfifo((dir / "kelb.in").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    FifoWriter writer(dir / "kelb.in", bytes, pause);
    return runKelb(dir.path());
  }

  TempDir dir;
};

// Loses nothing: a writer that delivers byte by byte gives the same result as
// a file.
TEST_F(FaultInjectionFifo, SlowWriterGivesTheResultOfAFile) {
  expectSuccess(runOnFifo(kWorkedInput, 5ms));
  EXPECT_EQ(readFile(dir / "kelb.out"), kWorkedOutput);
}

// A writer that goes away after any prefix of the input ends the data there,
// exactly as a file that ends there: same exit code, same report or result.
TEST_F(FaultInjectionFifo, WriterGoneEarlyEndsTheInputAsAFileEndingThere) {
  KELB_SKIP_UNDER_QEMU_USER(
      "now and then the child that qemu forks while the writer thread runs hangs "
      "in a futex before it can start kelb");
  for (std::size_t length = 0; length <= kWorkedInput.size(); ++length) {
    SCOPED_TRACE("after " + std::to_string(length) + " bytes");
    const std::string prefix = kWorkedInput.substr(0, length);
    TempDir fileDir;
    const RunResult fromFile = runKelbIn(fileDir, prefix);
    TempDir fifoDir;
    if (::mkfifo((fifoDir / "kelb.in").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    RunResult fromFifo;
    {
      FifoWriter writer(fifoDir / "kelb.in", prefix, 0ms);
      fromFifo = runKelb(fifoDir.path());
    }
    EXPECT_EQ(fromFifo.exitCode, fromFile.exitCode);
    EXPECT_EQ(fromFifo.out, fromFile.out);
    EXPECT_EQ(fromFifo.err, "");
    EXPECT_EQ(readFile(fifoDir / "kelb.out"), readFile(fileDir / "kelb.out"));
  }
}

// --- kelb.in as a terminal ----------------------------------------------------

// A raw pseudo-terminal has delivered the input and stays open, reached
// through a link named kelb.in. A terminal gives what has arrived, and kelb
// reads nothing past its last item line: waiting for a full buffer there
// would never end.
TEST(FaultInjection, TerminalThatStaysOpenGivesTheResult) {
  TempDir dir;
  int master = -1, slave = -1;
  struct termios raw {};
  ::cfmakeraw(&raw);
  ASSERT_EQ(::openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  const std::string input = "1 5\r\n3\r\n";
  ASSERT_EQ(::write(master, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  std::filesystem::create_symlink(::ttyname(slave), dir / "kelb.in");
  RunOptions options;
  options.workDir = dir.path();
  options.timeout = 5s;
  const RunResult run = runProgram(options);
  ::close(slave);
  ::close(master);

  EXPECT_FALSE(run.timedOut) << "kelb waited for more than the terminal had";
  expectSuccess(run);
  EXPECT_EQ(readFile(dir / "kelb.out"), "1\r\n3\r\n");
}

// --- kelb.out cut short ------------------------------------------------------

// Its output is 16 bytes long: "2", CR LF, "-2147433647", CR LF.
const std::string kWrapInput = "2 0\r\n2147483647\r\n2147483647\r\n";
const std::string kWrapOutput = "2\r\n-2147433647\r\n";

// The output reaches the OS in one write at the close, so a size limit at any
// byte fails that close: always "Disk Full" with the same report, and kelb.out
// holds exactly the bytes below the limit. What is lost is the part past the
// limit, and the report says so.
TEST(FaultInjection, OutputCutAtEveryByteReportsDiskFullAtTheClose) {
  std::string firstReport;
  for (unsigned long limit = 0; limit < kWrapOutput.size(); ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    TempDir dir;
    writeFile(dir / "kelb.in", kWrapInput);
    RunOptions options;
    options.workDir = dir.path();
    options.fileSizeLimit = limit;

    const RunResult run = runProgram(options);

    expectReport(run, "EINOUTERROR : Disk Full");
    if (firstReport.empty()) firstReport = run.out;
    EXPECT_EQ(run.out, firstReport) << "a failure at another check than the close";
    EXPECT_EQ(readFile(dir / "kelb.out"), kWrapOutput.substr(0, limit));
  }
  TempDir dir;
  writeFile(dir / "kelb.in", kWrapInput);
  RunOptions options;
  options.workDir = dir.path();
  options.fileSizeLimit = kWrapOutput.size();
  expectSuccess(runProgram(options));
  EXPECT_EQ(readFile(dir / "kelb.out"), kWrapOutput);
}

// A small file system of its own, filled up; skipped where mounting is not
// allowed.
class FaultInjectionFullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    mountPoint = dir / "full";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "mounting a tmpfs needs root (allowed to mount): " << std::strerror(errno);
    mounted = true;
    writeFile(mountPoint / "kelb.in", kWrapInput);
    std::ofstream filler(mountPoint / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  void TearDown() override {
    if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
  }

  TempDir dir;
  std::filesystem::path mountPoint;
  bool mounted = false;
};

// Loses the output, which has no room, and says so at the close; kelb.in
// stays as it was.
TEST_F(FaultInjectionFullDevice, OutputOnAFullDeviceReportsDiskFull) {
  const RunResult run = runKelb(mountPoint);

  expectReport(run, "EINOUTERROR : Disk Full");
  EXPECT_EQ(readFile(mountPoint / "kelb.out"), "");
  EXPECT_EQ(readFile(mountPoint / "kelb.in"), kWrapInput);
}

// --- the report cut short ------------------------------------------------------

// Standard output, a file, is cut by a size limit at every byte of the
// report. Lost is only what does not fit; kelb ends at once with 217 instead
// of retrying or reporting again, and the bytes before the limit are exactly
// the report's first bytes.
TEST(FaultInjection, ReportCutAtEveryByteEndsPromptlyWithWhatFit) {
  TempDir reference;
  const RunResult whole = runKelb(reference.path());  // no kelb.in
  expectReport(whole, "EINOUTERROR : File not found");

  for (unsigned long limit = 0; limit < whole.out.size(); ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    TempDir dir;
    RunOptions options;
    options.workDir = dir.path();
    options.stdoutMode = StdoutMode::File;
    options.stdoutFile = dir / "stdout";
    options.fileSizeLimit = limit;
    options.timeout = 5s;

    const RunResult run = runProgram(options);

    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 217);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, whole.out.substr(0, limit));
  }
}

// A kelb started with its own standard output as given, here a pipe.
struct Spawned {
  pid_t pid = -1;
  int err = -1;  // read end of its standard error
};

Spawned spawnKelb(const std::filesystem::path& dir, int stdoutFd) {
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (::chdir(dir.c_str()) != 0 || ::dup2(devNull, 0) < 0 || ::dup2(stdoutFd, 1) < 0 || ::dup2(errPipe[1], 2) < 0)
      ::_exit(127);
    std::signal(SIGPIPE, SIG_DFL);
    ::execl(KELB_BINARY, KELB_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(errPipe[1]);
  return {pid, errPipe[0]};
}

std::string readAll(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
  return bytes;
}

// A pipe already full, so that the first report line blocks kelb.
std::pair<int, int> fullPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  // Writes of up to 4096 bytes are all or nothing; single bytes fill the rest.
  const std::string fill(4096, '.');
  while (::write(ends[1], fill.data(), fill.size()) > 0) {
  }
  while (::write(ends[1], fill.data(), 1) > 0) {
  }
  // Back to blocking; the flag belongs to the open pipe that kelb shares.
  ::fcntl(ends[1], F_SETFL, 0);
  return {ends[0], ends[1]};
}

int waitExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// kelb blocks writing its report into a full pipe, and the reader goes away
// instead of draining it. The report is lost with its reader; kelb ends
// promptly with 217 and writes nothing to standard error.
TEST(FaultInjection, ReaderGoneWhileTheReportIsBlockedEndsWith217) {
  TempDir dir;  // no kelb.in
  auto [readEnd, writeEnd] = fullPipe();
  const Spawned kelb = spawnKelb(dir.path(), writeEnd);
  ::close(writeEnd);
  std::this_thread::sleep_for(100ms);  // whether or not it is blocked yet, the outcome is the same

  const auto closed = std::chrono::steady_clock::now();
  ::close(readEnd);
  const int exitCode = waitExit(kelb.pid);

  EXPECT_EQ(exitCode, 217);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 5s);
  EXPECT_EQ(readAll(kelb.err), "");
  ::close(kelb.err);
}

// --- a second kelb ---------------------------------------------------------------

bool holdsLock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access;
    pid_t holder = 0;
    if (fields >> number >> kind >> mode >> access >> holder && kind == "FLOCK" && holder == pid) return true;
  }
  return false;
}

// A first kelb fails on short input and blocks writing its report while it
// still holds kelb.in. A second kelb in the same directory is refused with
// "Access denied" instead of reading that input as well. Neither touches the
// kelb.out of an earlier run, and the first kelb's report, once its reader
// drains it, is whole.
TEST(FaultInjection, SecondKelbIsRefusedWhileTheFirstHoldsTheInput) {
  const std::string shortInput = "2 1\r\n4\r\n";
  TempDir reference;
  const RunResult alone = runKelbIn(reference, shortInput);
  expectReport(alone, "EINOUTERROR : Invalid input");

  TempDir dir;
  writeFile(dir / "kelb.out", kWorkedOutput);
  writeFile(dir / "kelb.in", shortInput);
  auto [readEnd, writeEnd] = fullPipe();
  const Spawned first = spawnKelb(dir.path(), writeEnd);
  ::close(writeEnd);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!holdsLock(first.pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(holdsLock(first.pid));

  expectReport(runKelb(dir.path()), "EINOUTERROR : Access denied");
  EXPECT_EQ(readFile(dir / "kelb.out"), kWorkedOutput);

  const std::string drained = readAll(readEnd);
  ::close(readEnd);
  EXPECT_EQ(waitExit(first.pid), 217);
  EXPECT_EQ(readAll(first.err), "");
  ::close(first.err);
  ASSERT_GE(drained.size(), 4096u);
  EXPECT_EQ(drained.substr(drained.size() - alone.out.size()), alone.out);
  EXPECT_EQ(drained.find_first_not_of('.'), drained.size() - alone.out.size());
  EXPECT_EQ(readFile(dir / "kelb.out"), kWorkedOutput);
}

}  // namespace
}  // namespace kelb::test
