/*
 * Supplies the helpers around runProgram: names for the output modes, a default run of kelb and
 * the paths of probes.
 */
#include "support/process_runner.h"

namespace kelb::test {

const char* stdoutModeName(StdoutMode mode) {
  // clang-format off
  switch (mode) {
    case StdoutMode::Pipe:       return "Pipe";
    case StdoutMode::Closed:     return "Closed";
    case StdoutMode::DevFull:    return "DevFull";
    case StdoutMode::File:       return "File";
    case StdoutMode::Terminal:   return "Terminal";
    case StdoutMode::ReaderGone: return "ReaderGone";
  }
  // clang-format on
  return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the enum's namespace.
void PrintTo(StdoutMode mode, std::ostream* out) { *out << stdoutModeName(mode); }

RunResult runKelb(const std::filesystem::path& dir) {
  RunOptions options;
  options.workDir = dir;
  return runProgram(options);
}

#ifndef KELB_PROGRAM_SUFFIX
// Windows builds get ".exe" from kit.h through process_runner.h.
#define KELB_PROGRAM_SUFFIX ""
#endif

std::string probePath(const std::string& name) {
  return std::string(KELB_PROBE_DIR) + "/" + name + KELB_PROGRAM_SUFFIX;
}

}  // namespace kelb::test
