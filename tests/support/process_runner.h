// Runs a built program (kelb or a probe) as a child process in a directory of
// the test's choosing, with standard output wired as the case needs, and
// collects what it wrote and how it ended.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "support/kit.h"
#endif

namespace kelb::test {

enum class StdoutMode {
  Pipe,        // captured through a pipe
  Closed,      // descriptor 1 closed at start (on Windows: no standard output handle)
  DevFull,     // /dev/full (on Windows only under Wine, which reaches it as Z:\dev\full)
  File,        // the file at stdoutFile, captured after the run
  Terminal,    // a pseudo-terminal, captured from its master side (on Windows: a console)
  ReaderGone,  // a pipe whose read end is closed before the program starts
};

// "Pipe", "Closed" and so on: a test name's part and what a failure prints.
const char* stdoutModeName(StdoutMode mode);
void PrintTo(StdoutMode mode, std::ostream* out);

// Why a run on this system cannot try that standard output, or nothing when
// it can: a test skips such a case, saying why.
std::optional<std::string> stdoutModeUnavailable(StdoutMode mode);

struct RunOptions {
  std::filesystem::path workDir;
  std::string program = KELB_BINARY;
  std::vector<std::string> args;
  StdoutMode stdoutMode = StdoutMode::Pipe;
  std::filesystem::path stdoutFile;
#ifndef _WIN32
  std::optional<unsigned long> fileSizeLimit;  // RLIMIT_FSIZE in bytes
  std::function<void()> inChild;               // runs in the child just before exec
#else
  // "NAME=value" entries, each in place of an inherited one of the same name.
  std::vector<std::string> environment;
  // Each piece of a Pipe's output as it comes, from a thread of the runner's.
  std::function<void(std::string_view)> onOutput;
#endif
  std::chrono::milliseconds timeout{20000};
};

struct RunResult {
  bool exited = false;    // ended by exit (exitCode holds its status)
  int exitCode = -1;      // on Windows all 32 bits, so an exception code is negative
  int signal = 0;         // the signal that ended it, when not exited
  bool timedOut = false;  // killed after the timeout
  std::string out;        // standard output (empty when not captured)
  std::string err;        // standard error
  std::chrono::milliseconds elapsed{0};
};

RunResult runProgram(const RunOptions& options);

// Runs kelb in dir with everything else as default.
RunResult runKelb(const std::filesystem::path& dir);

// A probe program by name, with the suffix of the build it comes from.
std::string probePath(const std::string& name);

}  // namespace kelb::test
