// A test or probe source's name alone says which build compiles it
// (tests/test_sources.cmake): these configure a small project that reads a
// planted folder through that file's functions, as tests/CMakeLists.txt
// does, for the Linux build (posix, x86_64).
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
}  // namespace kelb::test
