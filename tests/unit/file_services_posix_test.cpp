// The POSIX file services under system calls that fail, are interrupted or
// come back short at one exact call, through the backend's system-call table.
#include "platform/file_services.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "platform/windows_errors.h"
#include "support/temp_dir.h"
#include "unit/file_services_fixture.h"
#include "unit/injected_calls.h"

namespace kelb::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// The lowest free descriptor: a descriptor left open behind a failure shows
// as a change of it.
int lowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

TEST_F(FileServices, InterruptedCloseIsNotMadeAgain) {
  const Handle handle = openForReading();
  {
    // The descriptor may be gone after EINTR, and its number reused by then.
    InjectedCalls<&SystemCalls::close> close({{1, failWith(EINTR)}});
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(close.calls(), 1);
  }
  EXPECT_EQ(GetLastError(), windows_error::GEN_FAILURE);
  EXPECT_TRUE(CloseHandle(handle));
}

using Open = std::function<Handle(FileServices&)>;

// The opens that the file services make, on the fixture's files.
Handle forReading(FileServices& t) { return t.openForReading(); }
Handle emptiedForWriting(FileServices& t) { return t.createForWriting(); }
Handle newFile(FileServices& t) { return t.create("new", file_access::WRITE, file_disposition::CREATE_OR_TRUNCATE); }
Handle missingFile(FileServices& t) { return t.create("missing", file_access::READ, file_disposition::EXISTING_ONLY); }
Handle notInherited(FileServices& t) {
  return CreateFileA((t.dir / "in").string().c_str(), file_access::READ, 0, false, file_disposition::EXISTING_ONLY,
                     file_attribute::NORMAL);
}

// The open, made while the call numbered `at` (from 1) of one entry fails
// with the errno.
template <auto Entry>
Open failingAt(int at, int error, Open open) {
  return [=](FileServices& t) {
    InjectedCalls<Entry> injected({{at, failWith(error)}});
    return open(t);
  };
}

// The calls that one entry saw while `run` ran, the first of them
// interrupted.
template <auto Entry>
int callsInterruptedOnce(const std::function<void()>& run) {
  InjectedCalls<Entry> injected({{1, failWith(EINTR)}});
  run();
  return injected.calls();
}

TEST_F(FileServices, InterruptedCallsOfAnOpenAreMadeAgain) {
  const struct {
    const char* what;
    int (*callsOf)(const std::function<void()>&);
    Open open;
    const char* outAfter;  // what out holds after the open, when it opens out
  } rows[] = {
      {"open", callsInterruptedOnce<&SystemCalls::open>, forReading, nullptr},
      {"flock", callsInterruptedOnce<&SystemCalls::flock>, emptiedForWriting, ""},
      {"ftruncate", callsInterruptedOnce<&SystemCalls::ftruncate>, emptiedForWriting, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    writeFile(dir / "out", "older output");  // only a file with bytes is cut
    Handle handle = handle_value::INVALID;
    EXPECT_EQ(row.callsOf([&] { handle = row.open(*this); }), 2);
    EXPECT_NE(handle, handle_value::INVALID);
    CloseHandle(handle);
    if (row.outAfter != nullptr) {
      EXPECT_EQ(readFile(dir / "out"), row.outAfter);
    }
  }
}

TEST_F(FileServices, AnInterruptedReadOrWriteIsMadeAgain) {
  const Handle input = openForReading();
  char buffer[8] = {};
  DWORD count = 0;
  const auto read = [&] { EXPECT_TRUE(ReadFile(input, buffer, sizeof buffer, &count)); };
  EXPECT_EQ(callsInterruptedOnce<&SystemCalls::read>(read), 2);
  EXPECT_EQ(std::string(buffer, count), "1 2");
  CloseHandle(input);

  const Handle output = createForWriting();
  DWORD written = 0;
  const auto write = [&] { EXPECT_TRUE(WriteFile(output, "abc", 3, &written)); };
  EXPECT_EQ(callsInterruptedOnce<&SystemCalls::write>(write), 2);
  EXPECT_EQ(written, 3u);
  CloseHandle(output);
  EXPECT_EQ(readFile(dir / "out"), "abc");
}

TEST_F(FileServices, EveryFailingStepOfAnOpenGivesItsErrorAndKeepsNoDescriptor) {
  // With standard input closed the open lands on 0 and must move.
  const Open withoutStandardInput = [](FileServices& t) {
    const int input = ::dup(STDIN_FILENO);
    ::close(STDIN_FILENO);
    const Handle handle = t.openForReading();
    EXPECT_EQ(::fcntl(STDIN_FILENO, F_GETFD), -1) << "descriptor 0 kept";
    ::dup2(input, STDIN_FILENO);
    ::close(input);
    return handle;
  };
  // Refused once open: a directory, and (for root, whom the bits do not
  // stop) a file without write bits, which stands for read-only.
  const Open directory = [](FileServices& t) {
    fs::create_directory(t.dir / "directory");
    return t.create("directory", file_access::READ, file_disposition::EXISTING_ONLY);
  };
  const Open readOnlyFile = [](FileServices& t) {
    writeFile(t.dir / "read-only", "kept");
    fs::permissions(t.dir / "read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Handle handle = t.create("read-only", file_access::WRITE, file_disposition::CREATE_OR_TRUNCATE);
    EXPECT_EQ(readFile(t.dir / "read-only"), "kept");
    return handle;
  };
  const Open danglingLink = [](FileServices& t) {
    fs::create_symlink("gone/in", t.dir / "dangling");
    return t.create("dangling", file_access::READ, file_disposition::EXISTING_ONLY);
  };
  using namespace windows_error;
  const struct {
    const char* what;
    Open open;
    DWORD error;  // the Windows error the open leaves
  } rows[] = {
      {"open: read-only medium", failingAt<&SystemCalls::open>(1, EROFS, emptiedForWriting), WRITE_PROTECT},
      {"open: no descriptor left", failingAt<&SystemCalls::open>(1, EMFILE, forReading), TOO_MANY_OPEN_FILES},
      // The first open finds no file; the second would create it.
      {"open of a new file: no room for it", failingAt<&SystemCalls::open>(2, ENOSPC, newFile), DISK_FULL},
      {"fstat", failingAt<&SystemCalls::fstat>(1, EIO, forReading), READ_FAULT},
      {"flock: held elsewhere", failingAt<&SystemCalls::flock>(1, EWOULDBLOCK, forReading), SHARING_VIOLATION},
      // Only a file system without locks lets the open go on unlocked.
      {"flock: refused otherwise", failingAt<&SystemCalls::flock>(1, EINVAL, emptiedForWriting), GEN_FAILURE},
      {"ftruncate", failingAt<&SystemCalls::ftruncate>(1, EIO, emptiedForWriting), WRITE_FAULT},
      {"fcntl: close-on-exec refused", failingAt<&SystemCalls::fcntl>(1, EBADF, notInherited), INVALID_HANDLE},
      {"fcntl: no room above the standard descriptors", failingAt<&SystemCalls::fcntl>(1, EINVAL, withoutStandardInput),
       TOO_MANY_OPEN_FILES},
      // A missing file is FILE_NOT_FOUND only when its directory is there.
      {"stat of the missing file's directory", failingAt<&SystemCalls::stat>(1, ENOENT, missingFile), PATH_NOT_FOUND},
      {"refusal: a directory, for reading", directory, ACCESS_DENIED},
      {"refusal: a read-only file, emptied for writing", readOnlyFile, ACCESS_DENIED},
      // A link into a missing directory is PATH_NOT_FOUND once it is read.
      {"readlink of a dangling link", failingAt<&SystemCalls::readlink>(1, EIO, danglingLink), FILE_NOT_FOUND},
  };
  const int freeBefore = lowestFreeDescriptor();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.open(*this), handle_value::INVALID);
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
    EXPECT_EQ(readFile(dir / "out"), "older output") << "not truncated";
    EXPECT_FALSE(fs::exists(dir / "new"));
  }
}

// A file system that keeps no locks refuses flock itself. kelb.in and
// kelb.out then open as with the lock: kelb.in reads whole, an old kelb.out is
// still cut before it is written. A lock that another process holds still
// refuses both, and leaves them as they were.
TEST_F(FileServices, FilesOnAFileSystemWithoutLocksOpenUnlocked) {
  const std::string example = "3 5\r\n2\r\n1\r\n3\r\n";
  const std::string answer = "2\r\n3\r\n";
  const struct {
    const char* name;
    DWORD access;
    DWORD disposition;
  } files[] = {
      {"kelb.in", file_access::READ, file_disposition::EXISTING_ONLY},
      {"kelb.out", file_access::WRITE, file_disposition::CREATE_OR_TRUNCATE},
  };
  const struct {
    const char* what;
    int error;
  } lockless[] = {
      {"ENOLCK: NFS without its lock service", ENOLCK},
      {"ENOSYS: Lustre mounted without flock", ENOSYS},
      {"EOPNOTSUPP (ENOTSUP): FUSE and some network file systems", EOPNOTSUPP},
  };
  const int freeBefore = lowestFreeDescriptor();
  for (const auto& file : files) {
    const bool writing = file.access == file_access::WRITE;
    for (const auto& row : lockless) {
      SCOPED_TRACE(std::string(file.name) + ", " + row.what);
      writeFile(dir / file.name, example);
      Handle handle = handle_value::INVALID;
      {
        InjectedCalls<&SystemCalls::flock> flock({{1, failWith(row.error)}});
        handle = create(file.name, file.access, file.disposition);
        EXPECT_EQ(flock.calls(), 1) << "asked once, as the answer will not change";
      }
      ASSERT_NE(handle, handle_value::INVALID) << "error " << GetLastError();
      char buffer[64] = {};
      DWORD count = 0;
      if (writing) {
        EXPECT_EQ(readFile(dir / file.name), "") << "cut before it is written";
        EXPECT_TRUE(WriteFile(handle, answer.data(), static_cast<DWORD>(answer.size()), &count));
      } else {
        EXPECT_TRUE(ReadFile(handle, buffer, sizeof buffer, &count));
        EXPECT_EQ(std::string(buffer, count), example);
      }
      EXPECT_TRUE(CloseHandle(handle));
      EXPECT_EQ(readFile(dir / file.name), writing ? answer : example);
    }

    SCOPED_TRACE(std::string(file.name) + ", locked by another process");
    writeFile(dir / file.name, example);
    const int holder = ::open((dir / file.name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(create(file.name, file.access, file.disposition), handle_value::INVALID);
    EXPECT_EQ(GetLastError(), windows_error::SHARING_VIOLATION);
    EXPECT_EQ(readFile(dir / file.name), example) << "not cut";
    ::close(holder);
  }
  EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
}

// Every entry of the system-call table at once, through one count: the
// call numbered `failing` (from 1) fails with EIO, every other runs the
// default. A failed close still releases its descriptor, as Linux's does.
template <auto... Entries>
class FailingNthCallOf {
 public:
  static constexpr std::size_t ENTRY_COUNT = sizeof...(Entries);

  explicit FailingNthCallOf(int failing) {
    failing_() = failing;
    made_() = 0;
    (install<Entries>(), ...);
  }
  ~FailingNthCallOf() { (restore<Entries>(), ...); }
  FailingNthCallOf(const FailingNthCallOf&) = delete;
  FailingNthCallOf& operator=(const FailingNthCallOf&) = delete;

  // The calls made so far through any entry.
  int made() const { return made_(); }

 private:
  template <auto Entry, typename Function = typename std::remove_reference_t<decltype(systemCalls.*Entry)>::Function>
  struct Counted;
  template <auto Entry, typename Result, typename... Args>
  struct Counted<Entry, Result(Args...)> {
    static Result call(Args... args) {
      auto& entry = systemCalls.*Entry;
      if (++made_() != failing_()) return entry.original(args...);
      if (std::string_view(entry.name) == "close") entry.original(args...);
      return failedCall<Result, sizeof...(Args)>(EIO);
    }
  };
  template <auto Entry>
  static void install() {
    (systemCalls.*Entry).current = Counted<Entry>::call;
  }
  template <auto Entry>
  static void restore() {
    (systemCalls.*Entry).current = (systemCalls.*Entry).original;
  }
  static int& failing_() {
    static int number = 0;
    return number;
  }
  static int& made_() {
    static int count = 0;
    return count;
  }
};

using FailingNthCall =
    FailingNthCallOf<&SystemCalls::open, &SystemCalls::read, &SystemCalls::write, &SystemCalls::close,
                     &SystemCalls::fstat, &SystemCalls::flock, &SystemCalls::ftruncate, &SystemCalls::stat,
                     &SystemCalls::readlink, &SystemCalls::fcntl, &SystemCalls::getrlimit>;
// An entry added to the table must join the list above.
static_assert(sizeof(SystemCalls) == FailingNthCall::ENTRY_COUNT * sizeof(SystemCall<int(int)>));

// The descriptors open in this process.
std::size_t openDescriptors() {
  const auto entries = fs::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

// Each open that the file services make, failed at each of its calls in
// turn, from the first until an open makes fewer calls than the number due:
// whichever call fails, the open gives the invalid handle and an error of
// its own, and leaves no descriptor open. A call added to an open later is
// swept with the rest.
TEST_F(FileServices, AnOpenFailedAtAnyOfItsCallsKeepsNoDescriptor) {
  const std::pair<const char*, Open> opens[] = {
      {"an existing file, for reading", forReading},
      {"an existing file, emptied for writing", emptiedForWriting},
      {"a new file", newFile},
      {"a missing file", missingFile},
      {"an existing file, not inherited", notInherited},
  };
  for (const auto& [what, open] : opens) {
    SCOPED_TRACE(what);
    int failing = 1;
    for (;; ++failing) {
      SCOPED_TRACE("call " + std::to_string(failing) + " fails");
      fs::remove(dir / "new");
      // An error the failed calls never give, so that a stale one shows.
      CloseHandle(-1);
      const DWORD before = GetLastError();
      const std::size_t descriptors = openDescriptors();
      Handle handle = handle_value::INVALID;
      int made = 0;
      {
        const FailingNthCall calls(failing);
        handle = open(*this);
        made = calls.made();
      }
      if (made < failing) {
        if (handle != handle_value::INVALID) CloseHandle(handle);
        break;
      }
      EXPECT_EQ(handle, handle_value::INVALID);
      if (handle != handle_value::INVALID) CloseHandle(handle);
      EXPECT_NE(GetLastError(), before);
      EXPECT_NE(GetLastError(), 0u);
      EXPECT_EQ(openDescriptors(), descriptors);
    }
    EXPECT_GT(failing, 2) << "the open makes at least two calls";
  }
}

TEST_F(FileServices, FileTypeOfAHandleThatCannotBeAskedIsUnknown) {
  const Handle input = openForReading();
  {
    InjectedCalls<&SystemCalls::fstat> fstat({{1, failWith(EIO)}});
    EXPECT_EQ(GetFileType(input), file_type::UNKNOWN);
  }
  EXPECT_EQ(GetFileType(input), file_type::DISK);
  CloseHandle(input);
}

}  // namespace
}  // namespace kelb::test
