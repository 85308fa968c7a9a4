// What the tests that run kelb under gdb share: finding the debugger, the
// processor's argument register, and reading the values its printf commands
// wrote as "key=value" lines.
#pragma once

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace kelb::test {

inline std::optional<std::string> findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The rest of the line after the first "key=" of the text.
inline std::optional<std::string> valueAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  return text.substr(start, text.find('\n', start) - start);
}

// gdb's name for the register that holds a call's first argument.
#if defined(__aarch64__)
inline constexpr const char* FIRST_ARGUMENT_REGISTER = "$x0";
#elif defined(__powerpc64__)
inline constexpr const char* FIRST_ARGUMENT_REGISTER = "$r3";
#elif defined(__s390x__)
inline constexpr const char* FIRST_ARGUMENT_REGISTER = "$r2";
#elif defined(__riscv)
inline constexpr const char* FIRST_ARGUMENT_REGISTER = "$a0";
#else
inline constexpr const char* FIRST_ARGUMENT_REGISTER = "$rdi";
#endif

// Whether the debugger said that it may not trace here.
inline bool tracingRefused(const std::string& said) {
  return said.find("ptrace") != std::string::npos || said.find("Operation not permitted") != std::string::npos;
}

}  // namespace kelb::test
