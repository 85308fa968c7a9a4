// The read-only attribute under Wine from Linux: kelb.exe does not replace a
// read-only kelb.out and reports Access denied, as on Windows.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/file_failures.h"
#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

// Wine maps the read-only attribute to the file's Unix write bits, which do
// not stop root: this case runs kelb.exe as an unprivileged user, with a Wine
// prefix of that user's own (KELB_UNPRIVILEGED_WINEPREFIX, made by the build).
TEST(ReadOnlyOutput, IsNotReplacedAndGivesAccessDenied) {
  const char* prefix = std::getenv("KELB_UNPRIVILEGED_WINEPREFIX");
  const passwd* user = ::getpwnam("nobody");
  if (::geteuid() == 0 && (prefix == nullptr || user == nullptr))
    GTEST_SKIP() << "as root this needs the user nobody and KELB_UNPRIVILEGED_WINEPREFIX";
  struct stat prefixStatus {};
  if (::geteuid() == 0 && (::stat(prefix, &prefixStatus) != 0 || prefixStatus.st_uid != user->pw_uid))
    GTEST_SKIP() << "as root this needs a Wine prefix of nobody's at " << prefix
                 << ", which nobody cannot reach here (the build tree is closed to others)";
  TempDir dir;
  writeFile(dir / "kelb.in", EXAMPLE_INPUT);
  writeFile(dir / "kelb.out", PRIOR_OUTPUT);
  ASSERT_EQ(::chmod((dir / "kelb.out").c_str(), 0444), 0);

  RunOptions options;
  options.workDir = dir.path();
  if (::geteuid() == 0) {
    // The build tree may lie where nobody cannot reach (under /root, say).
    const fs::path copy = dir / "bin" / fs::path(options.program).filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(options.program, copy);
    options.program = copy.string();
    ASSERT_EQ(::chown(dir.path().c_str(), user->pw_uid, user->pw_gid), 0);
    ASSERT_EQ(::chown((dir / "kelb.in").c_str(), user->pw_uid, user->pw_gid), 0);
    ASSERT_EQ(::chown((dir / "kelb.out").c_str(), user->pw_uid, user->pw_gid), 0);
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    const std::string wineprefix = prefix;
    options.inChild = [uid, gid, wineprefix] {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
        ::_exit(126);
      ::setenv("WINEPREFIX", wineprefix.c_str(), 1);
      ::setenv("HOME", wineprefix.c_str(), 1);
    };
  }
  const RunResult run = runProgram(options);

  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  expectFailureReport(run.out, ACCESS_DENIED, OPEN_OUTPUT);
  EXPECT_EQ(readFile(dir / "kelb.out"), PRIOR_OUTPUT);
}

}  // namespace
}  // namespace kelb::test
