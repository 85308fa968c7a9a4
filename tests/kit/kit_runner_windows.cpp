// Runs the test kit: every test of every test program beside it, a few
// programs at a time (each program split into GoogleTest shards), with a
// line per test as it ends, then results.txt, the file a defect report
// carries: the kelb.exe tested (its version line, its SHA-256 and whether it
// is the kit's own), the system, the processor and the item pass kelb
// chooses on it, whether under Wine, and each test's verdict with the
// details of every failure. run-tests.cmd starts it; its exit code is 0 only
// when every program listed its tests and none failed.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "driver/item_pass/item_pass_targets.h"
#include "support/kit.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

const char* const PROGRAMS[] = {"kelb_unit_tests.exe", "kelb_item_pass_tests.exe", "kelb_exe_e2e_tests.exe"};
// A program's shard that runs this long has hung: it is stopped, and its
// tests that did not report count as failed.
constexpr std::chrono::minutes SHARD_TIME_LIMIT{30};
constexpr unsigned MAX_WORKERS = 6;
// Where the build wrote the SHA-256 of the kelb.exe it packed, as sha256sum
// prints it.
const char* const KIT_KELB_HASH = "data/kelb.exe.sha256";
constexpr std::size_t SHA256_HEX_DIGITS = 64;

// --- the kelb.exe tested ----------------------------------------------------------

// kelb's version line, "kelb <version>, commit <commit>", which kelb.exe
// carries between two line ends (as `find "commit" kelb.exe` shows it).
std::string versionLine(const std::string& image) {
  for (std::size_t at = image.find("\nkelb "); at != std::string::npos; at = image.find("\nkelb ", at + 1)) {
    const std::size_t end = image.find('\n', at + 1);
    if (end == std::string::npos) break;
    const std::string line = image.substr(at + 1, end - at - 1);
    const bool printable = std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (printable && line.find(", commit ") != std::string::npos) return line;
  }
  return "";
}

std::string sha256(const std::string& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return "";
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[SHA256_HEX_DIGITS / 2];
  auto* const data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
  const bool hashed = BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
                      BCRYPT_SUCCESS(::BCryptHashData(hash, data, static_cast<ULONG>(bytes.size()), 0)) &&
                      BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash != nullptr) ::BCryptDestroyHash(hash);
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!hashed) return "";
  std::string hex;
  char pair[3];
  for (const unsigned char byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

struct TestedKelb {
  std::string versionLine;  // "" when kelb.exe holds none
  std::string hash;         // "" when kelb.exe cannot be read
  std::string kitsHash;     // the one the kit was packed with
  bool kitsOwn() const { return !hash.empty() && hash == kitsHash; }
};

TestedKelb testedKelb() {
  TestedKelb kelb;
  if (const auto image = readFile(kitPath("kelb.exe"))) {
    kelb.versionLine = versionLine(*image);
    kelb.hash = sha256(*image);
  }
  kelb.kitsHash = readFile(kitPath(KIT_KELB_HASH)).value_or("").substr(0, SHA256_HEX_DIGITS);
  return kelb;
}

// Two lines of results.txt, which the run starts with too.
std::string describe(const TestedKelb& kelb) {
  std::ostringstream text;
  text << "kelb.exe:  "
       << (kelb.hash.empty()          ? "missing from the kit's folder, or unreadable"
           : kelb.versionLine.empty() ? "holds no version line"
                                      : kelb.versionLine)
       << "\nSHA-256:   " << (kelb.hash.empty() ? "none" : kelb.hash);
  if (kelb.kitsOwn())
    text << ", the kit's own kelb.exe";
  else if (!kelb.hash.empty())
    text << ", NOT the kelb.exe this kit came with (" << (kelb.kitsHash.empty() ? "unknown" : kelb.kitsHash)
         << "): these results are another kelb.exe's";
  return text.str();
}

// --- the system ----------------------------------------------------------------

template <typename Function>
Function ntdllFunction(const char* name) {
  // GetModuleHandleA takes no reference, so nothing has to be freed. An export that is not there
  // gives a null pointer, which callers must test before the call; wineVersion recognizes Wine by
  // exactly that.
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  const FARPROC found = ntdll == nullptr ? nullptr : ::GetProcAddress(ntdll, name);
  // Through void (*)(), the one function pointer type any other converts to without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

std::string registryText(const char* key, const char* value) {
  char text[256];
  DWORD size = sizeof text;
  // RegGetValueA ends the text with a zero even where the stored value lacks one. A missing value,
  // one of another type or one too long for the buffer gives "".
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return "";
  return text;
}

// A value that cannot be read gives 0, the same as a stored 0.
DWORD registryNumber(const char* key, const char* value) {
  DWORD number = 0;
  DWORD size = sizeof number;
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_DWORD, nullptr, &number, &size) != ERROR_SUCCESS)
    return 0;
  return number;
}

std::string windowsVersion() {
  // GetVersionEx answers a program without a manifest with Windows 8's
  // numbers; the kernel's own call does not.
  RTL_OSVERSIONINFOW version{};
  // The call reads this size to know which structure it was given, so it must be set first.
  // Without the function the numbers printed below stay 0.
  version.dwOSVersionInfoSize = sizeof version;
  using GetVersion = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  if (const auto get = ntdllFunction<GetVersion>("RtlGetVersion"); get != nullptr) get(&version);
  const char* key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  std::ostringstream text;
  // UBR goes after the build number as its last part, so a build N whose UBR cannot be read shows
  // as "build N.0".
  text << registryText(key, "ProductName") << " " << registryText(key, "DisplayVersion") << ", version "
       << version.dwMajorVersion << "." << version.dwMinorVersion << " build " << version.dwBuildNumber << "."
       << registryNumber(key, "UBR");
  USHORT process = 0, native = 0;
  using IsWow64Process2 = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  const HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
  // Looked up at run time because older Windows lacks this function, and a direct import would
  // keep the runner from starting there. The machine part of the text is then left out.
  const auto isWow64 =
      reinterpret_cast<IsWow64Process2>(reinterpret_cast<void (*)()>(::GetProcAddress(kernel32, "IsWow64Process2")));
  // native receives the machine of the system itself, which differs from that of this process when
  // it runs under emulation.
  if (isWow64 != nullptr && isWow64(::GetCurrentProcess(), &process, &native)) {
    text << (native == IMAGE_FILE_MACHINE_AMD64   ? ", 64-bit (x64)"
             : native == IMAGE_FILE_MACHINE_ARM64 ? ", 64-bit (ARM64)"
             : native == IMAGE_FILE_MACHINE_I386  ? ", 32-bit"
                                                  : ", other machine");
  }
  return text.str();
}

// The processor as Windows names it, and the item pass that kelb's own
// choice, the code kelb.exe runs at its start, takes on it.
std::string processorText() {
  const char* key = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  SYSTEM_INFO info{};
  ::GetNativeSystemInfo(&info);
  std::ostringstream text;
  text << registryText(key, "ProcessorNameString") << " (" << registryText(key, "VendorIdentifier") << ", "
       << registryText(key, "Identifier") << "), " << info.dwNumberOfProcessors << " logical processors\n"
       << "Item pass: " << activeItemPassTarget().name << ", the kernel kelb.exe chooses on this processor";
  return text.str();
}

std::string userText() {
  char name[256];
  DWORD size = sizeof name;
  std::string text = ::GetUserNameA(name, &size) ? name : "(unknown)";
  HANDLE token = nullptr;
  TOKEN_ELEVATION elevation{};
  DWORD length = 0;
  // Where the token cannot be opened or queried, the text says nothing about elevation rather than
  // claiming either state.
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    if (::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length))
      text += elevation.TokenIsElevated ? ", elevated (administrator)" : ", not elevated";
    ::CloseHandle(token);
  }
  return text;
}

// --- running a program -------------------------------------------------------

// Runs a program of the kit in the kit's folder with the extra environment
// entries, handing each line of its output to onLine as it comes.
template <typename OnLine>
RunResult runInKit(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, OnLine onLine) {
  RunOptions options;
  options.workDir = kitPath("");
  options.program = kitPath(program);
  options.args = args;
  options.environment = environment;
  options.timeout = SHARD_TIME_LIMIT;
  std::string pending;
  options.onOutput = [&](std::string_view piece) {
    pending.append(piece);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      onLine(line);
    }
  };
  try {
    return runProgram(options);
  } catch (const std::exception& failure) {
    RunResult result;
    result.err = failure.what();
    return result;
  }
}

// How a run ended, for a failure's details.
std::string ending(const RunResult& run) {
  std::ostringstream text;
  if (run.timedOut)
    text << "stopped after " << SHARD_TIME_LIMIT.count() << " minutes";
  else if (!run.exited)
    text << "did not start: " << run.err;
  else
    text << "exit code 0x" << std::hex << static_cast<unsigned>(run.exitCode);
  return text.str();
}

// Under Wine, whether Wine's crash debugger is off, as in the project's own
// test runs. Only the environment Wine starts with can turn it off (Wine
// reads WINEDLLOVERRIDES from there, not from a Windows program's
// environment): with a display its window would hold up the test that
// crashes a program on purpose until someone closes it.
bool wineDebuggerOn() {
  const char* overrides = std::getenv("WINEDLLOVERRIDES");
  return underWine() && (overrides == nullptr || std::strstr(overrides, "winedbg.exe=d") == nullptr);
}

// --- verdicts --------------------------------------------------------------------

enum class Kind { Passed, Failed, NotRun };

// The defaults describe a test nobody heard of: failed and not reported. main relies on this for
// tests missing from the reports.
struct Verdict {
  Kind kind = Kind::Failed;
  std::string detail;
  bool reported = false;
};

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // In "a&lt;b" the ampersand is at 1 and the semicolon at 4, so the entity is the two
    // characters between them. Setting i to 4 lets the loop go on at "b". Numeric ones are read as
    // hexadecimal after "#x" and as decimal after "#": "&#x0A;" becomes a newline.
    const std::size_t end = text.find(';', i);
    const std::string entity = text.substr(i + 1, end - i - 1);
    if (entity == "quot")
      out += '"';
    else if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "apos")
      out += '\'';
    else if (!entity.empty() && entity[0] == '#')
      out += static_cast<char>(entity.size() > 1 && entity[1] == 'x' ? std::stoi(entity.substr(2), nullptr, 16)
                                                                     : std::stoi(entity.substr(1)));
    i = end;
  }
  return out;
}

std::string attribute(const std::string& element, const std::string& name) {
  // The leading space keeps a search for name from matching inside classname.
  const std::string key = " " + name + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size();
  // The next quote ends the value, because quotes within it are written as &quot;. For the same
  // reason the text is unescaped only after it has been cut out.
  return unescaped(element.substr(start, element.find('"', start) - start));
}

// The verdicts of GoogleTest's XML report, by full test name.
void readReport(const std::string& file, std::map<std::string, Verdict>& verdicts) {
  // A program that died before writing its report leaves no file. The text is then empty, no
  // verdict is added, and main counts the tests concerned as failed.
  std::ifstream in(file, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string xml = whole.str();
  for (std::size_t at = xml.find("<testcase "); at != std::string::npos; at = xml.find("<testcase ", at + 1)) {
    // The first '>' does end the tag, since GoogleTest writes that character as &gt; within
    // attributes.
    const std::size_t headEnd = xml.find('>', at);
    const std::string head = xml.substr(at, headEnd - at);
    // The head excludes its '>', so a self-closing element ends in '/'. It has no closing tag to
    // look for; searching for one would run into a later test's element and take over its
    // failures.
    const bool empty = head.back() == '/';
    const std::size_t end = empty ? headEnd : xml.find("</testcase>", headEnd);
    const std::string body = xml.substr(headEnd, end - headEnd);
    Verdict verdict;
    verdict.reported = true;
    const std::string name = attribute(head, "classname") + "." + attribute(head, "name");
    std::string failures;
    // One test may hold several failures. Each adds at least a newline, so the text is non-empty
    // exactly when there was one, and a failure outranks a skip below.
    for (std::size_t f = body.find("<failure "); f != std::string::npos; f = body.find("<failure ", f + 1))
      failures += attribute(body.substr(f, body.find('>', f) - f), "message") + "\n";
    if (!failures.empty()) {
      verdict.kind = Kind::Failed;
      verdict.detail = failures;
    } else if (attribute(head, "result") == "skipped" || attribute(head, "status") == "notrun") {
      verdict.kind = Kind::NotRun;
      const std::size_t s = body.find("<skipped ");
      verdict.detail = s == std::string::npos ? "" : attribute(body.substr(s, body.find('>', s) - s), "message");
      // GoogleTest puts the file and line of the skip before its message.
      if (const std::size_t line = verdict.detail.find("\n"); line != std::string::npos)
        verdict.detail = verdict.detail.substr(line + 1);
    } else {
      verdict.kind = Kind::Passed;
    }
    // The name has the form "Suite.Test", the same that listedTests builds, so main can look it
    // up. The shards of a program all add to the same map.
    verdicts[name] = verdict;
  }
}

// A test program: the tests it lists, from --gtest_list_tests ("Suite."
// lines, each test indented below its suite, a parameter's value after a
// '#'), and what became of them.
struct Program {
  std::string name;
  std::vector<std::string> tests;
  std::string listingFailure;  // why its tests are unknown, when they are
  std::map<std::string, Verdict> verdicts;
  std::string output;             // of every shard that ended abnormally
  std::set<std::string> endings;  // how its shards ended, each once
};

// A program that cannot list its tests, or lists none when no filter asks
// for fewer, tested nothing: a kit that lost its tests, or a program that
// cannot start on this system, fails.
Program listedProgram(const std::string& name, bool filtered) {
  Program program{name, {}, {}, {}, {}, {}};
  std::string suite;
  const RunResult run = runInKit(name, {"--gtest_list_tests"}, {}, [&](const std::string& line) {
    if (line.empty()) return;
    if (line[0] != ' ') {
      suite = line.substr(0, line.find(' '));
      return;
    }
    std::string test = line.substr(line.find_first_not_of(' '));
    test = test.substr(0, test.find(' '));
    program.tests.push_back(suite + test);
  });
  if (!run.exited || run.exitCode != 0) {
    // What it printed is no list of tests.
    program.tests.clear();
    program.listingFailure = "cannot list its tests (" + ending(run) + "); its output:\n" + run.out + run.err;
  } else if (program.tests.empty() && !filtered)
    program.listingFailure = "lists no tests";
  return program;
}

}  // namespace
}  // namespace kelb::test

int main() {
  using namespace kelb::test;
  const std::string folder = kitPath("");
  const TestedKelb kelb = testedKelb();
  const std::string wine = wineVersion();
  // Only the tests it names run: results.txt says so.
  const char* filter = std::getenv("GTEST_FILTER");
  std::printf("kelb %s test kit, in %s\n%s\n%s%s\n\n", KELB_VERSION, folder.c_str(), describe(kelb).c_str(),
              windowsVersion().c_str(), wine.empty() ? "" : (", under Wine " + wine).c_str());
  std::fflush(stdout);

  if (wineDebuggerOn())
    std::printf(
        "Wine's crash debugger is on: a test that crashes a program on purpose may open its window.\n"
        "To keep it off, start the kit as  WINEDLLOVERRIDES=winedbg.exe=d wine cmd /c run-tests.cmd\n\n");
  std::fflush(stdout);
  std::vector<Program> programs;
  std::size_t total = 0;
  for (const char* name : PROGRAMS) {
    programs.push_back(listedProgram(name, filter != nullptr));
    total += programs.back().tests.size();
  }

  // Each program in shards, run by as many workers as the processor has
  // threads, up to six: most of a test's time is spent waiting for kelb.exe.
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  const unsigned workers = std::clamp<unsigned>(info.dwNumberOfProcessors, 1, MAX_WORKERS);
  struct Job {
    std::size_t program;
    unsigned shard;
  };
  std::vector<Job> jobs;
  for (unsigned shard = 0; shard < workers; ++shard)
    for (std::size_t p = 0; p < programs.size(); ++p)
      if (!programs[p].tests.empty()) jobs.push_back({p, shard});
  std::atomic<std::size_t> nextJob{0};
  std::size_t done = 0;
  std::mutex lock;
  const TempDir reports;
  auto work = [&] {
    for (std::size_t j; (j = nextJob++) < jobs.size();) {
      Program& program = programs[jobs[j].program];
      const std::string report = (reports / (program.name + "-" + std::to_string(jobs[j].shard) + ".xml")).string();
      const RunResult run = runInKit(program.name, {"--gtest_color=no", "--gtest_output=xml:" + report},
                                     {"GTEST_TOTAL_SHARDS=" + std::to_string(workers),
                                      "GTEST_SHARD_INDEX=" + std::to_string(jobs[j].shard)},
                                     [&](const std::string& line) {
                                       // "[       OK ] Suite.Name (12 ms)" and the like, as each test ends.
                                       const char* word = line.rfind("[       OK ] ", 0) == 0   ? "passed "
                                                          : line.rfind("[  FAILED  ] ", 0) == 0 ? "FAILED "
                                                          : line.rfind("[  SKIPPED ] ", 0) == 0 ? "not run"
                                                                                                : nullptr;
                                       if (word == nullptr || line.find(" ms)") == std::string::npos) return;
                                       const std::lock_guard<std::mutex> guard(lock);
                                       std::printf("[%4zu/%zu] %s  %s  %s\n", ++done, total, word, program.name.c_str(),
                                                   line.substr(13, line.rfind(" (") - 13).c_str());
                                       std::fflush(stdout);
                                     });
      const std::lock_guard<std::mutex> guard(lock);
      readReport(report, program.verdicts);
      program.endings.insert(ending(run));
      // GoogleTest ends with 1 when a test failed, which the report tells.
      if (!run.exited || (run.exitCode != 0 && run.exitCode != 1)) program.output += run.out + run.err;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();

  // results.txt beside run-tests.cmd, or in the temporary folder where the
  // kit's folder takes no file.
  std::string resultsPath = folder + "results.txt";
  std::ofstream results(resultsPath, std::ios::binary);
  if (!results) {
    char temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof temp, temp);
    resultsPath = std::string(temp, length <= MAX_PATH ? length : 0) + "kelb-results.txt";
    results.open(resultsPath, std::ios::binary);
  }
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  char date[64];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u UTC", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute);
  std::ostringstream text;
  text << "kelb " << KELB_VERSION << " test kit results, " << date << "\n"
       << describe(kelb) << "\n"
       << "Windows:   " << windowsVersion() << "\n"
       << "Under Wine: " << (wine.empty() ? "no" : "yes, Wine " + wine) << "\n"
       << "Processor: " << processorText() << "\n"
       << "User:      " << userText() << "\n"
       << "Kit:       " << folder << "\n";
  if (filter != nullptr) text << "Filter:    GTEST_FILTER=" << filter << ": only the tests it names ran\n";
  text << "\n";
  std::size_t passed = 0, failed = 0, notRun = 0;
  std::ostringstream details;
  for (const Program& program : programs) {
    if (!program.listingFailure.empty()) {
      ++failed;
      text << "FAILED  " << program.name << "  (its tests)\n";
      details << "\n--- " << program.name << " " << program.listingFailure << "\n";
    }
    for (const std::string& test : program.tests) {
      const auto found = program.verdicts.find(test);
      Verdict verdict = found == program.verdicts.end() ? Verdict{} : found->second;
      if (!verdict.reported) {
        std::ostringstream why;
        why << "the program ended before it reported the test (";
        const char* separator = "";
        for (const std::string& end : program.endings) why << std::exchange(separator, ", ") << end;
        why << ")";
        verdict.detail = why.str();
      }
      const char* word = verdict.kind == Kind::Passed ? "passed" : verdict.kind == Kind::Failed ? "FAILED" : "not run";
      (verdict.kind == Kind::Passed ? passed : verdict.kind == Kind::Failed ? failed : notRun)++;
      text << word << "  " << program.name << "  " << test;
      if (verdict.kind == Kind::NotRun) text << ": " << verdict.detail;
      text << "\n";
      if (verdict.kind == Kind::Failed) details << "\n--- " << program.name << "  " << test << "\n" << verdict.detail;
    }
    if (!program.output.empty())
      details << "\n--- " << program.name << " ended abnormally; its output:\n" << program.output;
  }
  if (total == 0 && failed == 0) {
    ++failed;
    text << "FAILED  (no tests)\n";
    details << "\nNo test program listed a test" << (filter == nullptr ? "" : " that GTEST_FILTER names") << ".\n";
  }
  text << "\n" << notRun << " not run\n" << passed << " passed, " << failed << " failed\n";
  if (failed != 0) text << "\nFailures:\n" << details.str();
  // A Windows text file: CR LF line ends.
  std::string crlf;
  for (const char c : text.str()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  results << crlf;
  results.close();

  for (const Program& program : programs)
    for (const auto& [test, verdict] : program.verdicts)
      if (verdict.kind == Kind::NotRun)
        std::printf("not run  %s  %s: %s\n", program.name.c_str(), test.c_str(), verdict.detail.c_str());
  if (failed != 0) std::printf("\nFailures:\n%s", details.str().c_str());
  std::printf("\nResults written to %s\n%zu not run\n%zu passed, %zu failed\n", resultsPath.c_str(), notRun, passed,
              failed);
  return failed == 0 ? 0 : 1;
}
