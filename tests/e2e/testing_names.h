// What every build promises about the shipped image: none of the hooks that
// the src/**/*_testing.h headers declare for tests is in it. They live in
// objects of their own that only the test programs pull in. Read with the
// image's nm, for the Linux kelb (image_posix_test.cpp) and for kelb.exe
// under Wine's host tests (tests/wine/host/image_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process_runner.h"

namespace kelb::test {

inline bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The identifier that ends just before `end` in line.
inline std::string identifierBefore(const std::string& line, std::size_t end) {
  while (end > 0 && line[end - 1] == ' ') --end;
  std::size_t start = end;
  while (start > 0 && isIdentifierChar(line[start - 1])) --start;
  return line.substr(start, end - start);
}

// The identifier that starts at `start` in line.
inline std::string identifierAt(const std::string& line, std::size_t start) {
  std::size_t end = start;
  while (end < line.size() && isIdentifierChar(line[end])) ++end;
  return line.substr(start, end - start);
}

// The name that one unindented line of a header declares at namespace
// scope: a type, an alias, a constant or a function; empty for any other
// line (comments, preprocessor lines, namespaces, the bodies of inline
// functions, which are indented).
inline std::string declaredName(const std::string& line) {
  if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '[')) return "";
  for (const char* prefix : {"namespace", "template", "using namespace"})
    if (line.starts_with(prefix)) return "";
  for (const char* prefix : {"struct ", "class ", "enum class ", "enum ", "using "})
    if (line.starts_with(prefix)) return identifierAt(line, std::strlen(prefix));
  const std::size_t paren = line.find('(');
  const std::size_t assign = line.find(" = ");
  if (assign != std::string::npos && assign < paren) return identifierBefore(line, assign);
  if (paren != std::string::npos) return identifierBefore(line, paren);
  return "";
}

// The names that the testing headers declare at namespace scope.
inline std::set<std::string> testingNames() {
  std::set<std::string> names;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(KELB_SOURCE_DIR) / "src")) {
    if (!entry.path().filename().string().ends_with("_testing.h")) continue;
    std::ifstream header(entry.path());
    for (std::string line; std::getline(header, line);)
      if (const std::string name = declaredName(line); !name.empty()) names.insert(name);
  }
  return names;
}

// The last part of the qualified name of every defined kelb symbol, such as
// "dropPendingFaults" for kelb::dropPendingFaults() or "digits" for
// kelb::formatHex8(unsigned int)::digits.
inline std::multiset<std::string> kelbEntities(const std::string& nm, const std::string& binary) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec \"$0\" -C --defined-only \"$1\"", nm, binary};
  const RunResult run = runProgram(options);
  EXPECT_TRUE(run.exited && run.exitCode == 0) << nm << " " << binary << ": " << run.err;
  std::multiset<std::string> entities;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // "address type name", the name demangled and possibly holding spaces.
    const std::size_t typeEnd = line.find(' ', line.find(' ') + 1);
    if (typeEnd == std::string::npos) continue;
    std::string name = line.substr(typeEnd + 1);
    if (!name.starts_with("kelb::")) continue;
    // A part the compiler split off ("[clone .cold]") is its function's.
    name = name.substr(0, name.find(" [clone "));
    // The function or object itself; a local static keeps its function's name too.
    for (std::size_t at; (at = name.find('(')) != std::string::npos;) {
      const std::size_t close = name.find(')', at);
      const std::string after = close == std::string::npos ? "" : name.substr(close + 1);
      entities.insert(name.substr(name.rfind("::", at) + 2, at - name.rfind("::", at) - 2));
      if (!after.starts_with("::")) {
        name.clear();
        break;
      }
      name = name.substr(0, at) + after;
    }
    if (!name.empty()) entities.insert(name.substr(name.rfind("::") + 2));
  }
  return entities;
}

inline void expectNoTestingName(const std::string& nm, const std::string& binary) {
  const std::set<std::string> hooks = testingNames();
  // A parse that found nothing would pass on any image.
  ASSERT_TRUE(hooks.count("dropPendingFaults") == 1 && hooks.count("setTopLevelHandler") == 1 &&
              hooks.count("forceItemPassTarget") == 1)
      << "the testing headers' names were not found under " << KELB_SOURCE_DIR;
  const std::multiset<std::string> entities = kelbEntities(nm, binary);
  ASSERT_GE(entities.count("runDriver"), 1u) << binary << ": its symbols were not read";
  for (const std::string& hook : hooks) EXPECT_EQ(entities.count(hook), 0u) << binary << " holds " << hook;
}

}  // namespace kelb::test
