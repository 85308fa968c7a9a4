// What Wine does not do as Windows does, tested where the test kit runs: each
// test holds Windows' documented behaviour, and Wine's own as a second,
// named expectation taken only under Wine. What no program can arrange is
// not run, and says why. (doc/platforms.md, "What Wine cannot show", names
// the test of each difference.)
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "support/failure_report.h"
#include "support/kit.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

const std::string EXAMPLE_INPUT = "3 5\r\n2\r\n1\r\n3\r\n";

std::string manifestWithVersion(const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
         "  <assemblyIdentity type=\"win32\" name=\"kelb.manifest.check\" version=\"" +
         version + "\"/>\r\n</assembly>\r\n";
}

// Whether Windows makes an activation context of the manifest, as it does
// for a program's own manifest when it starts it.
bool takesManifest(const fs::path& file) {
  ACTCTXW request{};
  request.cbSize = sizeof request;
  const std::wstring source = file.wstring();
  request.lpSource = source.c_str();
  const HANDLE context = ::CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) return false;
  ::ReleaseActCtx(context);
  return true;
}

// Windows refuses to start a program whose manifest names a version of fewer
// than four parts: kelb.exe's has four (process_settings_windows_test.cpp).
// Wine takes such a manifest.
TEST(BeyondWine, AManifestVersionOfFewerThanFourPartsIsRefused) {
  TempDir dir;
  writeFile(dir / "four.manifest", manifestWithVersion("1.0.0.0"));
  writeFile(dir / "two.manifest", manifestWithVersion("1.0"));
  EXPECT_TRUE(takesManifest(dir / "four.manifest"));
  if (underWine()) {
    SCOPED_TRACE("Wine's expectation: a version of two parts is taken");
    EXPECT_TRUE(takesManifest(dir / "two.manifest"));
  } else {
    SCOPED_TRACE("Windows' expectation");
    EXPECT_FALSE(takesManifest(dir / "two.manifest"));
  }
}

// A symbolic link judged by the path it leads to: one into a missing folder
// gives "Invalid filename" (error 3) on Windows; Wine follows the Unix link
// itself and gives "File not found". Making a link needs the privilege for
// it, or Developer Mode.
TEST(BeyondWine, ALinkIntoAMissingFolderGivesInvalidFilename) {
  TempDir dir;
  constexpr DWORD UNPRIVILEGED = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const std::wstring link = (dir / "kelb.in").wstring();
  if (!::CreateSymbolicLinkW(link.c_str(), L"missing\\kelb.in", UNPRIVILEGED) &&
      !::CreateSymbolicLinkW(link.c_str(), L"missing\\kelb.in", 0))
    GTEST_SKIP() << "this user may not make symbolic links (error " << ::GetLastError()
                 << "): Developer Mode or the privilege to create them is needed";
  const RunResult run = runKelb(dir.path());
  EXPECT_EQ(run.exitCode, 217);
  if (underWine()) {
    SCOPED_TRACE("Wine's expectation: it follows the link itself");
    expectFailureReport(run.out, "EINOUTERROR : File not found", OPEN_INPUT);
  } else {
    SCOPED_TRACE("Windows' expectation");
    expectFailureReport(run.out, "EINOUTERROR : Invalid filename", OPEN_INPUT);
  }
}

// A number of this process's token. advapi32 is loaded here only: a DLL
// the test program imports would cost every start of it under Wine.
DWORD tokenValue(TOKEN_INFORMATION_CLASS what) {
  using OpenToken = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE*);
  using GetInformation = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, void*, DWORD, DWORD*);
  const HMODULE advapi32 = ::LoadLibraryA("advapi32.dll");
  if (advapi32 == nullptr) return 0;
  // Through void (*)(), the one function pointer type any other converts to without a warning.
  const auto open =
      reinterpret_cast<OpenToken>(reinterpret_cast<void (*)()>(::GetProcAddress(advapi32, "OpenProcessToken")));
  const auto get =
      reinterpret_cast<GetInformation>(reinterpret_cast<void (*)()>(::GetProcAddress(advapi32, "GetTokenInformation")));
  HANDLE token = nullptr;
  DWORD value = 0, size = 0;
  if (open != nullptr && get != nullptr && open(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    if (!get(token, what, &value, sizeof value, &size)) value = 0;
    ::CloseHandle(token);
  }
  return value;
}

// Under UAC, Windows sends the writes of a 32-bit program without a
// manifest (as this test program is) in a folder the user may not write to
// into the user's VirtualStore, and that program alone sees them there.
// kelb.exe runs as the invoker and is never virtualised: the kelb.in this
// program wrote into the programs folder is not there for it. Wine has no
// UAC: the folder takes the file, and kelb.exe reads it.
TEST(BeyondWine, KelbExeSeesNoFileThatUacVirtualised) {
  const bool wine = underWine();
  if (!wine && tokenValue(TokenElevation) != 0) GTEST_SKIP() << "needs a user without administrator rights";
  if (!wine && tokenValue(TokenVirtualizationEnabled) == 0)
    GTEST_SKIP() << "UAC virtualisation is off for this program (UAC disabled, or not an interactive logon)";
  wchar_t folder[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"ProgramFiles", folder, MAX_PATH);
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  const fs::path programs(folder);
  ASSERT_FALSE(fs::exists(programs / "kelb.in")) << "a kelb.in is already in " << programs;
  writeFile(programs / "kelb.in", EXAMPLE_INPUT);
  const RunResult run = runKelb(programs);
  std::error_code ignored;
  fs::remove(programs / "kelb.in", ignored);
  if (wine) {
    SCOPED_TRACE("Wine's expectation: no UAC, the file is where it was written");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readFile(programs / "kelb.out"), "2\r\n3\r\n");
    fs::remove(programs / "kelb.out", ignored);
  } else {
    SCOPED_TRACE("Windows' expectation");
    EXPECT_EQ(run.exitCode, 217);
    expectFailureReport(run.out, "EINOUTERROR : File not found", OPEN_INPUT);
  }
}

// The manual's PowerShell lines that write kelb.in (its EXAMPLES): the
// script that kelb.txt shows, run by PowerShell in a fresh folder, writes a
// kelb.in that kelb.exe reads. Wine has no PowerShell: its powershell.exe
// ends at once with 0, and writes nothing.
std::string manualsPowerShellScript() {
  const std::string text = readFile(kitPath("data/kelb.txt")).value_or("");
  const std::size_t lines = text.find("$lines = ");
  if (lines == std::string::npos) return "";
  const std::size_t firstEnd = text.find("\r\n", lines);
  const std::size_t second = text.find_first_not_of(' ', firstEnd + 2);
  const std::size_t secondEnd = text.find("\r\n", second);
  return text.substr(lines, firstEnd - lines) + "; " + text.substr(second, secondEnd - second);
}

TEST(BeyondWine, TheManualsPowerShellLinesWriteAKelbInThatKelbExeReads) {
  const std::string script = manualsPowerShellScript();
  ASSERT_NE(script.find("Set-Content kelb.in $lines"), std::string::npos) << "kelb.txt shows no such lines: " << script;
  wchar_t found[MAX_PATH];
  if (::SearchPathW(nullptr, L"powershell.exe", nullptr, MAX_PATH, found, nullptr) == 0)
    GTEST_SKIP() << "no PowerShell on this system";
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  options.program = fs::path(found).string();
  options.args = {"-NoProfile", "-NonInteractive", "-Command", script};
  const RunResult shell = runProgram(options);
  ASSERT_EQ(shell.exitCode, 0) << script << "\n" << shell.out << shell.err;
  if (underWine()) {
    SCOPED_TRACE("Wine's expectation: its powershell.exe does nothing");
    EXPECT_FALSE(fs::exists(dir / "kelb.in"));
    return;
  }
  EXPECT_EQ(readFile(dir / "kelb.in"), EXAMPLE_INPUT) << script;
  const RunResult run = runKelb(dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(readFile(dir / "kelb.out"), "2\r\n3\r\n");
}

// Windows gives error 19 (a write-protected medium, line 2 "EXCEPTION :
// Unknown Run-Time error : 150") when kelb.out is created on one; Wine gives
// "Access denied" on a read-only mount.
TEST(BeyondWine, AWriteProtectedMediumGivesError19) {
  GTEST_SKIP() << "needs a write-protected medium (a locked SD card or floppy) holding kelb.in, "
                  "which no program can make";
}

// A console's refill takes exactly one read, whatever that read returns.
TEST(BeyondWine, AConsoleRefillTakesOneRead) { GTEST_SKIP() << "needs a person typing kelb.in at a console"; }

}  // namespace
}  // namespace kelb::test
