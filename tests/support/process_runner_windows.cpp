#include "support/process_runner.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace kelb::test {
namespace {

// A handle that closes itself.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Handle& operator=(Handle&& other) noexcept {
    reset();
    handle_ = other.handle_;
    other.handle_ = nullptr;
    return *this;
  }
  HANDLE get() const { return handle_; }
  void reset() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose one end the child inherits.
struct Pipe {
  Handle read, write;
};

Pipe makePipe() {
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) throw std::runtime_error("CreatePipe failed");
  return {Handle(read), Handle(write)};
}

Handle inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr ||
      !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return Handle();
  return Handle(copy);
}

Handle openInheritable(const std::wstring& name, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return Handle(::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The command line that gives the child exactly these arguments, under the
// rules the C runtime parses it by: quotes around an argument with a blank
// or a quote, a quote escaped by a backslash, and backslashes before a
// quote doubled.
std::wstring commandLine(const std::vector<std::string>& args) {
  std::wstring line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += L' ';
    const std::wstring wide = std::filesystem::path(arg).wstring();
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) {
      line += wide;
      continue;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : wide) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

// The inherited environment with the entries given, each in place of an
// inherited one of the same name (Windows' names ignore case); empty when
// none is given, for the inherited one as it is.
std::wstring environmentBlock(const std::vector<std::string>& entries) {
  if (entries.empty()) return L"";
  std::vector<std::wstring> given;
  for (const std::string& entry : entries) given.push_back(std::filesystem::path(entry).wstring());
  // A name may start with '=' (cmd's "=C:" entries): its end is the next one.
  const auto name = [](std::wstring_view entry) { return std::wstring(entry.substr(0, entry.find(L'=', 1))); };
  std::wstring block;
  wchar_t* const inherited = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = inherited; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring own = name(entry);
    const bool replaced = std::any_of(given.begin(), given.end(), [&](const std::wstring& g) {
      return ::_wcsicmp(name(g).c_str(), own.c_str()) == 0;
    });
    if (!replaced) block.append(entry).push_back(L'\0');
  }
  if (inherited != nullptr) ::FreeEnvironmentStringsW(inherited);
  for (const std::wstring& entry : given) block.append(entry).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

void drain(HANDLE from, std::string& into, const std::function<void(std::string_view)>& onPiece) {
  char chunk[4096];
  DWORD count = 0;
  while (::ReadFile(from, chunk, sizeof chunk, &count, nullptr) && count != 0) {
    into.append(chunk, count);
    if (onPiece) onPiece(std::string_view(chunk, count));
  }
}

// The text of a console screen buffer, row by row: each row's trailing
// blanks are what the console filled it with, and a row ends the line the
// program wrote there. The rows below the cursor were never written.
std::string consoleText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(screen, &info)) return "";
  std::string text;
  const SHORT width = info.dwSize.X;
  std::string row(static_cast<std::size_t>(width), ' ');
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    if (!::ReadConsoleOutputCharacterA(screen, row.data(), static_cast<DWORD>(width), COORD{0, y}, &read)) break;
    std::string line = row.substr(0, read);
    line.erase(line.find_last_not_of(' ') + 1);
    if (y < info.dwCursorPosition.Y)
      text += line + "\r\n";
    else
      text += line;
  }
  return text;
}

// The console that a Terminal run writes to: a screen buffer of its own in
// this program's console (made for it when it has none), wide enough that no
// report line wraps.
Handle consoleScreen() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const auto make = [&] {
    return Handle(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr));
  };
  Handle screen = make();
  if (screen.get() == nullptr && (::AllocConsole() || (::FreeConsole() && ::AllocConsole()))) screen = make();
  if (screen.get() != nullptr) ::SetConsoleScreenBufferSize(screen.get(), COORD{200, 1000});
  return screen;
}

}  // namespace

std::optional<std::string> stdoutModeUnavailable(StdoutMode mode) {
  // Wine reaches Linux's /dev/full; Windows has no device that is always full.
  if (mode == StdoutMode::DevFull && !underWine())
    return "needs a device that is always full, which Windows does not have";
  if (mode == StdoutMode::Terminal && !consoleReadsBack())
    return "needs a console that shows what a program writes, which Wine without a display does not have; on Windows "
           "it runs";
  return std::nullopt;
}

RunResult runProgram(const RunOptions& options) {
  Pipe out, err = makePipe();
  Handle childIn = openInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  Handle childOut;
  Handle screen;
  switch (options.stdoutMode) {
    case StdoutMode::Pipe:
      out = makePipe();
      childOut = inheritable(out.write.get());
      out.write.reset();
      break;
    case StdoutMode::ReaderGone:
      out = makePipe();
      childOut = inheritable(out.write.get());
      out.write.reset();
      out.read.reset();
      break;
    case StdoutMode::Closed: break;
    case StdoutMode::DevFull: childOut = openInheritable(L"Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING); break;
    case StdoutMode::File:
      childOut = openInheritable(options.stdoutFile.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
      break;
    case StdoutMode::Terminal:
      screen = consoleScreen();
      childOut = inheritable(screen.get());
      break;
  }
  if (options.stdoutMode != StdoutMode::Closed && options.stdoutMode != StdoutMode::Terminal &&
      childOut.get() == nullptr)
    throw std::runtime_error(std::string("cannot make standard output: ") + stdoutModeName(options.stdoutMode));
  if (options.stdoutMode == StdoutMode::Terminal && childOut.get() == nullptr)
    throw std::runtime_error("cannot make a console screen buffer");
  Handle childErr = inheritable(err.write.get());
  err.write.reset();

  std::vector<std::string> args{options.program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::wstring line = commandLine(args);
  const std::wstring program = std::filesystem::path(options.program).wstring();
  const std::wstring workDir = options.workDir.wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn.get();
  startup.hStdOutput = childOut.get();
  startup.hStdError = childErr.get();
  // Tests may start children from several threads at once: each child
  // inherits only the handles made for it.
  std::vector<HANDLE> inherited;
  for (const HANDLE handle : {childIn.get(), childOut.get(), childErr.get()})
    if (handle != nullptr) inherited.push_back(handle);
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  auto* const list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  STARTUPINFOEXW extended{};
  extended.StartupInfo = startup;
  extended.StartupInfo.cb = sizeof extended;
  if (::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                    inherited.size() * sizeof(HANDLE), nullptr, nullptr))
      extended.lpAttributeList = list;
  }
  std::wstring environment = environmentBlock(options.environment);
  PROCESS_INFORMATION process{};
  const auto started = std::chrono::steady_clock::now();
  const bool created = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                                        environment.empty() ? nullptr : environment.data(),
                                        workDir.empty() ? nullptr : workDir.c_str(), &extended.StartupInfo, &process);
  const DWORD error = ::GetLastError();
  if (extended.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(list);
  if (!created) throw std::runtime_error("cannot start " + options.program + ": error " + std::to_string(error));
  Handle processHandle(process.hProcess);
  Handle threadHandle(process.hThread);
  childIn.reset();
  childOut.reset();
  childErr.reset();

  RunResult result;
  std::thread outReader;
  if (out.read.get() != nullptr)
    outReader = std::thread(drain, out.read.get(), std::ref(result.out), std::cref(options.onOutput));
  std::thread errReader(drain, err.read.get(), std::ref(result.err), nullptr);
  const DWORD waited = ::WaitForSingleObject(processHandle.get(), static_cast<DWORD>(options.timeout.count()));
  if (waited != WAIT_OBJECT_0) {
    ::TerminateProcess(processHandle.get(), 1);
    ::WaitForSingleObject(processHandle.get(), INFINITE);
    result.timedOut = true;
  }
  // The readers end as the pipes do, with the child (kelb.exe and the
  // probes start nothing that outlives them).
  if (outReader.joinable()) outReader.join();
  errReader.join();
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  DWORD code = 0;
  if (!result.timedOut && ::GetExitCodeProcess(processHandle.get(), &code)) {
    result.exited = true;
    result.exitCode = static_cast<int>(code);
  }
  if (options.stdoutMode == StdoutMode::File) result.out = readFile(options.stdoutFile).value_or("");
  if (options.stdoutMode == StdoutMode::Terminal) result.out = consoleText(screen.get());
  return result;
}

}  // namespace kelb::test
