// A test or probe source's name alone says which build compiles it
// (tests/test_sources.cmake): these configure a small project that reads a
// planted folder through that file's functions, as tests/CMakeLists.txt
// does, for the Linux build (posix, x86_64). And as the name says it, no
// test source asks the preprocessor which system or processor it is for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/tree_files.h"

namespace kelb::test {
namespace {

struct Configured {
  bool succeeded;
  std::string output;
};

// Configures a project whose tests/unit holds the files named, each empty.
Configured configureWithTests(const TempDir& scratch, const std::vector<std::string>& files) {
  for (const std::string& file : files) plant(scratch.path(), "source/unit/" + file, "");
  plant(scratch.path(), "source/CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(planted NONE)\n"
        "set(KELB_TEST_BACKEND posix)\n"
        "set(KELB_TEST_CPU x86_64)\n"
        "include(\"" KELB_SOURCE_DIR
        "/tests/test_sources.cmake\")\n"
        "kelb_test_sources(sources ${CMAKE_CURRENT_SOURCE_DIR}/unit)\n"
        "foreach(source IN LISTS sources)\n"
        "  cmake_path(GET source FILENAME name)\n"
        "  message(STATUS \"selected ${name}\")\n"
        "endforeach()\n");
  const std::string log = (scratch.path() / "configure.log").string();
  const std::string command = std::string("'") + KELB_CMAKE + "' -S '" + (scratch.path() / "source").string() +
                              "' -B '" + (scratch.path() / "build").string() + "' >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  return {status == 0, readFile(log).value_or("")};
}

TEST(TestFileNames, EachTagPicksItsBuild) {
  TempDir scratch;
  const Configured configured =
      configureWithTests(scratch, {"shared_test.cpp", "calls_posix_test.cpp", "calls_windows_test.cpp",
                                   "frames_x86_64_test.cpp", "frames_i386_test.cpp", "filter_windows_i386_test.cpp",
                                   "filter_posix_x86_64_test.cpp", "helper.h"});
  ASSERT_TRUE(configured.succeeded) << configured.output;
  for (const char* selected :
       {"shared_test.cpp", "calls_posix_test.cpp", "frames_x86_64_test.cpp", "filter_posix_x86_64_test.cpp"})
    EXPECT_NE(configured.output.find(std::string("selected ") + selected + "\n"), std::string::npos) << selected;
  for (const char* left : {"calls_windows_test.cpp", "frames_i386_test.cpp", "filter_windows_i386_test.cpp"})
    EXPECT_EQ(configured.output.find(std::string("selected ") + left), std::string::npos) << left;
}

// A file that fits no rule, or ends in a word that looks like a tag and is
// none, stops the configure with its name rather than run where it was
// never meant to.
TEST(TestFileNames, PlantedMisnamedOnesStopTheConfigure) {
  for (const char* misnamed : {"helper.cpp", "calls_linux_test.cpp", "calls_win32_test.cpp", "calls-posix_test.cpp"}) {
    SCOPED_TRACE(misnamed);
    TempDir scratch;
    const Configured configured = configureWithTests(scratch, {"shared_test.cpp", misnamed});
    EXPECT_FALSE(configured.succeeded);
    EXPECT_NE(configured.output.find(misnamed), std::string::npos) << configured.output;
  }
}

// Whether a name is one of the system or processor macros that compilers
// predefine, or the one the host tests of kelb.exe define for the Wine that
// runs it.
bool namesSystemOrProcessor(const std::string& name) {
  static const std::set<std::string> names = {"_WIN32",           "_WIN64",     "linux",    "unix",  "__APPLE__",
                                              "__MACH__",         "__CYGWIN__", "__LP64__", "_LP64", "__ILP32__",
                                              "KELB_EXE_LAUNCHER"};
  static const char* const prefixes[] = {"__WIN",   "__linux",   "__unix",    "__MINGW", "__x86_64",
                                         "__amd64", "__i386",    "__i486",    "__i586",  "__i686",
                                         "_M_",     "__aarch64", "__arm",     "__ARM_",  "__powerpc",
                                         "__ppc",   "__PPC",     "_ARCH_PPC", "__s390",  "__riscv"};
  if (names.count(name) != 0) return true;
  for (const char* prefix : prefixes)
    if (name.starts_with(prefix)) return true;
  return false;
}

// The condition of a line that is an #if, #ifdef, #ifndef or #elif (and
// the like), up to a comment; nothing for any other line.
std::optional<std::string> conditionOf(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos) return std::nullopt;
  std::size_t end = at;
  while (end < line.size() && isWordByte(line[end])) ++end;
  const std::string directive = line.substr(at, end - at);
  if (directive != "if" && directive != "ifdef" && directive != "ifndef" && !directive.starts_with("elif"))
    return std::nullopt;
  return line.substr(end, line.find('/', end) - end);
}

// "file:line" of every conditional on the system or processor in a test
// source below root/tests. tests/support is left out: its _posix and
// _windows pairs are the helpers of each system, and its headers declare
// what each pair gives.
std::vector<std::string> systemConditions(const std::filesystem::path& root) {
  std::vector<std::string> found;
  for (const std::string& file : treeFiles(root, "tests", {".cpp", ".h"})) {
    if (file.starts_with("tests/support/")) continue;
    const std::vector<std::string> lines = fileLines(root / file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::optional<std::string> condition = conditionOf(lines[i]);
      if (!condition) continue;
      for (std::size_t at = 0; at < condition->size();) {
        std::size_t end = at;
        while (end < condition->size() && isWordByte((*condition)[end])) ++end;
        if (end == at) {
          ++at;
          continue;
        }
        if (namesSystemOrProcessor(condition->substr(at, end - at))) {
          found.push_back(file + ":" + std::to_string(i + 1));
          break;
        }
        at = end;
      }
    }
  }
  return found;
}

TEST(TestFileNames, NoTestSourceAsksForTheSystemOrProcessor) {
  EXPECT_EQ(systemConditions(KELB_SOURCE_DIR), std::vector<std::string>{})
      << "split the file into name_posix_test.cpp and name_windows_test.cpp (or by processor, _x86_64, _i386, "
         "_aarch64, ...), the shared cases in name_test.cpp or a header";
}

TEST(TestFileNames, PlantedSystemConditionsAreNamed) {
  TempDir scratch;
  plant(scratch.path(), "tests/unit/calls_test.cpp", "#include <gtest/gtest.h>\n#ifdef _WIN32\n#endif\n");
  plant(scratch.path(), "tests/e2e/frames_test.cpp",
        "#ifdef KELB_SANITIZE\n#endif\n#if defined(__aarch64__)\n#endif\n");
  plant(scratch.path(), "tests/unit/fixture.h", "#pragma once\n#if 0\n#  elif __x86_64__ || __riscv\n#endif\n");
  plant(scratch.path(), "tests/wine/host/console_test.cpp", "#ifndef KELB_EXE_LAUNCHER\n#endif\n");
  // Controls: a helper pair of tests/support, a macro of kelb's own, a word
  // that only contains a system's name, a comment.
  plant(scratch.path(), "tests/support/runner_posix.cpp", "#ifdef _WIN32\n#endif\n");
  plant(scratch.path(), "tests/unit/other_test.cpp",
        "#ifndef KELB_LINUX_H\n#ifdef KELB_WIN32_NAMES\n#endif\n#if 1  // not on _WIN32\n#endif\n#endif\n");
  EXPECT_EQ(systemConditions(scratch.path()),
            (std::vector<std::string>{"tests/e2e/frames_test.cpp:3", "tests/unit/calls_test.cpp:2",
                                      "tests/unit/fixture.h:3", "tests/wine/host/console_test.cpp:1"}));
}

}  // namespace
}  // namespace kelb::test
