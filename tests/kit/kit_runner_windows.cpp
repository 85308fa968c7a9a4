// Runs the test kit: every test of every test program beside it, a few
// programs at a time (each program split into GoogleTest shards), with a
// line per test as it ends, then results.txt, the file a defect report
// carries: the system, the processor, whether under Wine, and each test's
// verdict with the details of every failure. run-tests.cmd starts it; its
// exit code is 0 only when no test failed.
#include <windows.h>

#include <cpuid.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The programs are looked for in the kit's own folder. Each is asked once for its test list, then
// run once per shard.
const char* const PROGRAMS[] = {"kelb_unit_tests.exe", "kelb_item_pass_tests.exe", "kelb_exe_e2e_tests.exe"};

// The folder comes back with its trailing separator, so callers append a file name directly:
// "C:\kit\run.exe" gives "C:\kit\".
std::string kitFolder() {
  char path[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that fills the buffer was cut off and counts as none. In the empty string find_last_of
  // gives npos, npos + 1 wraps to 0, and the folder becomes "", which leaves bare file names.
  const std::string program(path, length < sizeof path ? length : 0);
  return program.substr(0, program.find_last_of("\\/") + 1);
}

std::string tempFolder() {
  char path[MAX_PATH + 1];
  // GetTempPathA ends the path with a backslash, as kitFolder does. It returns 0 on failure and
  // the size it needs when the buffer is too small.
  const DWORD length = ::GetTempPathA(sizeof path, path);
  return length == 0 || length > MAX_PATH ? kitFolder() : std::string(path, length);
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

// Returns "" outside Wine, and main takes an empty text to mean real Windows.
std::string wineVersion() {
  using GetVersion = const char*(__cdecl*)();
  const auto get = ntdllFunction<GetVersion>("wine_get_version");
  if (get == nullptr) return "";
  std::string text = get();
  using GetHost = void(__cdecl*)(const char**, const char**);
  if (const auto host = ntdllFunction<GetHost>("wine_get_host_version"); host != nullptr) {
    const char* system = nullptr;
    const char* release = nullptr;
    host(&system, &release);
    // Either pointer may still be null after the call. Without a system name the host is left out;
    // without a release only the name is added.
    if (system != nullptr) text += std::string(" on ") + system + " " + (release == nullptr ? "" : release);
  }
  return text;
}

std::string processorText() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(0, a, b, c, d);
  // Kept apart because the leaf 1 call below overwrites a, which is later printed as the
  // signature.
  const unsigned maxLeaf = a;
  char vendor[13] = {};
  // CPUID leaf 0 spreads the vendor's twelve letters over EBX, EDX and ECX in that order, hence b,
  // d, c. The thirteenth byte stays zero and ends the string.
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  __cpuid(1, a, b, c, d);
  const bool sse2 = (d >> 26) & 1, avx = (c >> 28) & 1, osxsave = (c >> 27) & 1;
  unsigned b7 = 0;
  // A leaf above the highest one does not give meaningful bits, so b7 stays 0 there and AVX2 and
  // both AVX-512 features read "no".
  if (maxLeaf >= 7) {
    unsigned a7 = 0, c7 = 0, d7 = 0;
    __cpuid_count(7, 0, a7, b7, c7, d7);
  }
  unsigned long long xcr0 = 0;
  // XGETBV faults unless the operating system has enabled it, which the OSXSAVE bit tells.
  // Otherwise xcr0 stays 0 and both saved states read "no".
  if (osxsave) {
    unsigned low = 0, high = 0;
    // ECX = 0 selects XCR0; the result comes in two halves, EDX the high one and EAX the low one.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(high) << 32) | low;
  }
  SYSTEM_INFO info{};
  ::GetNativeSystemInfo(&info);
  std::ostringstream text;
  // Mask 6 is the XMM and YMM state, 0xE0 the opmask and both ZMM parts; every bit of a mask must
  // be set. An xcr0 of 0x7 thus prints "yes" for XMM/YMM and "no" for opmask/ZMM. A feature can
  // read "yes" while its registers are not saved, so both are shown.
  text << registryText("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString") << " (" << vendor
       << ", family/model/stepping signature " << std::hex << a << std::dec << "), " << info.dwNumberOfProcessors
       << " logical processors\nFeatures:  SSE2 " << (sse2 ? "yes" : "no") << ", AVX " << (avx ? "yes" : "no")
       << ", AVX2 " << (((b7 >> 5) & 1) ? "yes" : "no") << ", AVX-512F " << (((b7 >> 16) & 1) ? "yes" : "no")
       << ", AVX-512BW " << (((b7 >> 30) & 1) ? "yes" : "no") << "; the system saves XMM/YMM "
       << ((xcr0 & 6) == 6 ? "yes" : "no") << ", opmask/ZMM " << ((xcr0 & 0xE0) == 0xE0 ? "yes" : "no");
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

std::wstring wide(const std::string& text) {
  // No byte of the ANSI code page yields more than one UTF-16 unit, so the byte count is enough
  // room. The text is cut to the real length afterwards, and to nothing when the conversion fails.
  std::wstring result(text.size(), L'\0');
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(),
                                           static_cast<int>(result.size()));
  result.resize(static_cast<std::size_t>(std::max(length, 0)));
  return result;
}

// exitCode means something only when started is true: a program that never ran also leaves it at
// 0.
struct Run {
  DWORD exitCode = 0;
  bool started = false;
  std::string output;
};

// Runs the program with the arguments and the extra environment entries,
// its standard output and error into one pipe, handing each line to onLine.
template <typename OnLine>
Run runProgram(const std::string& program, const std::string& arguments, const std::vector<std::string>& environment,
               OnLine onLine) {
  // Returns only after the program has ended. onLine runs on the calling thread while the program
  // is still going, and the full output is collected in run.output besides.
  Run run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  // Both ends are created inheritable, and the read end is then withdrawn, since the child needs
  // the write end alone.
  if (!::CreatePipe(&read, &write, &inherit, 0)) return run;
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  // With NUL as its input, a test that reads standard input gets end of file at once instead of
  // waiting for a keyboard.
  const HANDLE input =
      ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  std::wstring block;
  // An environment block is a run of zero-terminated entries closed by an empty one: "A=1", zero,
  // "B=2", zero, zero. This runner's own entries come first, then the extra ones, and the single
  // zero added last closes the block.
  for (const wchar_t* entry = ::GetEnvironmentStringsW(); *entry != L'\0'; entry += std::wcslen(entry) + 1)
    block += std::wstring(entry) + L'\0';
  for (const std::string& entry : environment) block += wide(entry) + L'\0';
  block += L'\0';
  // The quotes keep a folder with spaces in one piece. CreateProcessW may write into its command
  // line, so this must be a modifiable string and not a literal.
  std::wstring line = L"\"" + wide(program) + L"\" " + wide(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION process{};
  // Programs start from several threads at once: each child inherits only
  // its own three handles.
  const std::size_t handleListSize = [] {
    // Called without a list, the function fails by design and only reports the bytes that a list
    // of one attribute needs.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    return size;
  }();
  std::vector<char> attributes(handleListSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  SIZE_T size = handleListSize;
  // The attribute list keeps a pointer to this array instead of a copy, so the array, like the
  // attributes buffer, must live until the list is deleted. The write end is named once though it
  // serves both output and error.
  HANDLE inherited[] = {input, write};
  STARTUPINFOEXW extended{};
  extended.StartupInfo = startup;
  // EXTENDED_STARTUPINFO_PRESENT requires the size of the extended structure; the copy above
  // brought in the smaller one.
  extended.StartupInfo.cb = sizeof extended;
  // If the list cannot be built, its pointer stays null and the program is started with ordinary
  // handle inheritance.
  if (::InitializeProcThreadAttributeList(list, 1, 0, &size) &&
      ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                                  nullptr))
    extended.lpAttributeList = list;
  const std::wstring folder = wide(kitFolder());
  // Inheritance must be TRUE even with a handle list, which only narrows what is inherited. The
  // Unicode flag goes with the wide environment block, and the child's working folder is the
  // kit's.
  run.started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, block.data(),
                                 folder.c_str(), &extended.StartupInfo, &process) != FALSE;
  if (extended.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(list);
  ::CloseHandle(write);
  ::CloseHandle(input);
  if (!run.started) {
    run.output = "cannot start " + program + ": error " + std::to_string(::GetLastError());
    ::CloseHandle(read);
    return run;
  }
  std::string pending;
  char chunk[4096];
  DWORD count = 0;
  // The pipe ends once its last write handle is closed. That is why this process closed its own
  // copy above: with it open the loop would wait for ever. Reading to the end before waiting for
  // the process also matters, as a child facing a full pipe would block and never exit.
  while (::ReadFile(read, chunk, sizeof chunk, &count, nullptr) && count != 0) {
    run.output.append(chunk, count);
    pending.append(chunk, count);
    // A chunk may stop in the middle of a line, so the remainder waits in pending: "ab\ncd" hands
    // over "ab" and keeps "cd" for the next chunk. A last line without a newline reaches
    // run.output only.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string text = pending.substr(0, end);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      onLine(text);
    }
  }
  ::CloseHandle(read);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::GetExitCodeProcess(process.hProcess, &run.exitCode);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return run;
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

// The tests a program holds, from --gtest_list_tests: "Suite." lines, each
// test indented below its suite, a parameter's value after a '#'.
std::vector<std::string> listedTests(const std::string& program) {
  std::vector<std::string> tests;
  std::string suite;
  runProgram(program, "--gtest_list_tests", {}, [&](const std::string& line) {
    if (line.empty()) return;
    if (line[0] != ' ') {
      // The suite keeps its final dot, so joining needs no separator. "Kernel/EachKernel."
      // followed by "  GivesTheKnownTables/avx2  # ..." gives
      // "Kernel/EachKernel.GivesTheKnownTables/avx2"; cutting at the first space drops the comment
      // after it.
      suite = line.substr(0, line.find(' '));
      return;
    }
    std::string name = line.substr(line.find_first_not_of(' '));
    name = name.substr(0, name.find(' '));
    tests.push_back(suite + name);
  });
  return tests;
}

}  // namespace

// Lists the tests first, runs the shards on worker threads, and after joining them compares the
// list with the verdicts. A test therefore cannot vanish unnoticed when its program crashes.
int main() {
  const std::string folder = kitFolder();
  std::printf("kelb %s test kit, in %s\n", KELB_VERSION, folder.c_str());
  const std::string wine = wineVersion();
  std::printf("%s%s\n\n", windowsVersion().c_str(), wine.empty() ? "" : (", under Wine " + wine).c_str());
  std::fflush(stdout);

  // name and tests are fixed before the workers start. The other members are filled by several
  // workers at once, under lock.
  struct Program {
    std::string name;
    std::vector<std::string> tests;
    std::map<std::string, Verdict> verdicts;
    std::string output;
    std::vector<DWORD> exitCodes;
  };
  std::vector<Program> programs;
  std::size_t total = 0;
  for (const char* name : PROGRAMS) {
    Program program{name, listedTests(folder + name), {}, {}, {}};
    total += program.tests.size();
    programs.push_back(std::move(program));
  }

  // Each program in shards, run by as many workers as the processor has
  // threads, up to six: most of a test's time is spent waiting for kelb.exe.
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  // This is both the thread count and the shard count: 16 processors give 6 shards per program, 2
  // give 2.
  const unsigned workers = std::clamp<unsigned>(info.dwNumberOfProcessors, 1, 6);
  struct Job {
    std::size_t program;
    unsigned shard;
  };
  // Every shard of every program must run, since each holds a different part of the tests. The
  // outer loop over shards mixes the programs: shard 0 of each comes first, then shard 1 of each.
  std::vector<Job> jobs;
  for (unsigned shard = 0; shard < workers; ++shard)
    for (std::size_t p = 0; p < programs.size(); ++p) jobs.push_back({p, shard});
  std::atomic<std::size_t> nextJob{0};
  std::atomic<std::size_t> done{0};
  std::mutex lock;
  // The process id keeps two runs of the kit apart; program name and shard are added per job, so
  // no two jobs write the same report.
  const std::string reports = tempFolder() + "kelb-kit-" + std::to_string(::GetCurrentProcessId()) + "-";
  auto work = [&] {
    // The atomic increment hands each job to exactly one worker, and a worker stops at the first
    // number past the end.
    for (std::size_t j; (j = nextJob++) < jobs.size();) {
      Program& program = programs[jobs[j].program];
      const std::string report = reports + program.name + "-" + std::to_string(jobs[j].shard) + ".xml";
      // Runs outside the lock, so programs overlap. onLine takes the lock itself for each line, so
      // holding it here would deadlock. Colour is off because escape codes would hide the line
      // prefixes compared below.
      const Run run = runProgram(folder + program.name, "--gtest_color=no \"--gtest_output=xml:" + report + "\"",
                                 {"GTEST_TOTAL_SHARDS=" + std::to_string(workers),
                                  "GTEST_SHARD_INDEX=" + std::to_string(jobs[j].shard)},
                                 [&](const std::string& line) {
                                   // "[       OK ] Suite.Name (12 ms)" and the like, as each test ends.
                                   const char* word = line.rfind("[       OK ] ", 0) == 0   ? "passed "
                                                      : line.rfind("[  FAILED  ] ", 0) == 0 ? "FAILED "
                                                      : line.rfind("[  SKIPPED ] ", 0) == 0 ? "not run"
                                                                                            : nullptr;
                                   // GoogleTest repeats failed and skipped tests in its closing
                                   // summary without a time. Asking for " ms)" keeps those from
                                   // being counted twice.
                                   if (word == nullptr || line.find(" ms)") == std::string::npos) return;
                                   const std::lock_guard<std::mutex> guard(lock);
                                   // Each of the three prefixes is 13 characters long. The name
                                   // runs from there to the last " (", which opens the time.
                                   std::printf("[%4zu/%zu] %s  %s  %s\n", ++done, total, word, program.name.c_str(),
                                               line.substr(13, line.rfind(" (") - 13).c_str());
                                   std::fflush(stdout);
                                 });
      const std::lock_guard<std::mutex> guard(lock);
      readReport(report, program.verdicts);
      ::DeleteFileA(report.c_str());
      program.exitCodes.push_back(run.exitCode);
      // GoogleTest exits with 0 or 1 by itself, and then its report tells the story. With any
      // other code the output may be the only trace, so it is kept.
      if (!run.started || (run.exitCode != 0 && run.exitCode != 1)) program.output += run.output;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);
  // From here on one thread is left, so the verdicts are read without the lock.
  for (std::thread& thread : threads) thread.join();

  // results.txt beside run-tests.cmd, or in the temporary folder where the
  // kit's folder takes no file.
  std::string resultsPath = folder + "results.txt";
  // Binary mode, because the text gets its CR LF line ends below and text mode would add a second
  // CR.
  std::ofstream results(resultsPath, std::ios::binary);
  if (!results) {
    resultsPath = tempFolder() + "kelb-results.txt";
    results.open(resultsPath, std::ios::binary);
  }
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  char date[64];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u UTC", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute);
  std::ostringstream text;
  text << "kelb " << KELB_VERSION << " test kit results, " << date << "\n"
       << "Windows:   " << windowsVersion() << "\n"
       << "Under Wine: " << (wine.empty() ? "no" : "yes, Wine " + wine) << "\n"
       << "Processor: " << processorText() << "\n"
       << "User:      " << userText() << "\n"
       << "Kit:       " << folder << "\n\n";
  std::size_t passed = 0, failed = 0, notRun = 0;
  std::ostringstream details;
  for (const Program& program : programs) {
    for (const std::string& test : program.tests) {
      // Goes by the listed tests, not the reported ones, so a test without a verdict still gets
      // its line and counts as failed.
      const auto found = program.verdicts.find(test);
      Verdict verdict = found == program.verdicts.end() ? Verdict{} : found->second;
      if (!verdict.reported) {
        std::ostringstream why;
        why << "the program ended before it reported the test (exit codes";
        // The codes of all the program's shards, in the order they ended, since the shard that
        // held the test is not recorded. Hexadecimal makes Windows exception codes recognizable,
        // such as 0xc0000005 for an access violation.
        for (const DWORD code : program.exitCodes) why << " 0x" << std::hex << code;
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
  // With no test listed the loops above count nothing, and 0 failures would look like success. One
  // failure is added so that the exit code says otherwise.
  if (total == 0) {
    ++failed;
    details << "\nno test program answered --gtest_list_tests\n";
  }
  text << "\n" << notRun << " not run\n" << passed << " passed, " << failed << " failed\n";
  if (failed != 0) text << "\nFailures:\n" << details.str();
  std::string crlf;
  for (const char c : text.str()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  results << crlf;
  results.close();

  // Only readReport sets NotRun, so going through the verdicts finds every such test, ordered by
  // name within its program.
  for (const Program& program : programs)
    for (const auto& [test, verdict] : program.verdicts)
      if (verdict.kind == Kind::NotRun)
        std::printf("not run  %s  %s: %s\n", program.name.c_str(), test.c_str(), verdict.detail.c_str());
  if (failed != 0) std::printf("\nFailures:\n%s", details.str().c_str());
  std::printf("\nResults written to %s\n%zu not run\n%zu passed, %zu failed\n", resultsPath.c_str(), notRun, passed,
              failed);
  // Tests that were not run do not affect the exit code.
  return failed == 0 ? 0 : 1;
}
