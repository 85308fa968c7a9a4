// What only tests, fuzz targets and benchmarks call is declared in
// name_testing.h and defined in name_testing.cpp; the module state those
// hooks reach is declared in name_state.h. Within src/ only name.cpp and
// name_testing.cpp include them, and name_testing.h the state one, so that
// no product file can reach a hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/tree_files.h"

namespace kelb::test {
namespace {

// "file:line: include" for every include of a testing or state header under
// root/src by a file that may not include it.
std::vector<std::string> misplacedSeamIncludes(const std::filesystem::path& root) {
  std::vector<std::string> misplaced;
  for (const std::string& file : treeFiles(root, "src", {".cpp", ".h", ".S"})) {
    const std::string name = file.substr(file.rfind('/') + 1);
    const std::vector<std::string> lines = fileLines(root / file);
    for (std::size_t number = 1; number <= lines.size(); ++number) {
      const std::optional<Include> include = includeOf(lines[number - 1]);
      if (!include || !include->quoted) continue;
      const std::string header = include->header.substr(include->header.rfind('/') + 1);
      const bool state = header.ends_with("_state.h");
      if (!state && !header.ends_with("_testing.h")) continue;
      const std::string module = header.substr(0, header.rfind('_'));
      const bool allowed =
          name == module + ".cpp" || name == module + "_testing.cpp" || (name == module + "_testing.h" && state);
      if (!allowed) misplaced.push_back(file + ":" + std::to_string(number) + ": " + lines[number - 1]);
    }
  }
  return misplaced;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(TestSeams, PlantedIncludesAreNamed) {
  TempDir tree;
  plant(tree.path(), "src/textio/io_result.cpp",
        "#include \"textio/io_result.h\"\n#include \"textio/io_result_state.h\"\n");
  plant(tree.path(), "src/textio/io_result_testing.cpp",
        "#include \"textio/io_result_testing.h\"\n#include \"textio/io_result_state.h\"\n");
  plant(tree.path(), "src/textio/io_result_testing.h", "#include \"textio/io_result_state.h\"\n");
  plant(tree.path(), "src/textio/io_result_state.h", "#include \"textio/io_result_testing.h\"\n");
  plant(tree.path(), "src/textio/text_channel.cpp",
        "#include \"textio/io_result.h\"\n#include \"textio/io_result_testing.h\"\n");
  plant(tree.path(), "src/failure/run_error.cpp", "#include \"textio/io_result_state.h\"\n");
  const std::vector<std::string> expected = {
      "src/failure/run_error.cpp:1: #include \"textio/io_result_state.h\"",
      "src/textio/io_result_state.h:1: #include \"textio/io_result_testing.h\"",
      "src/textio/text_channel.cpp:2: #include \"textio/io_result_testing.h\"",
  };
  EXPECT_EQ(misplacedSeamIncludes(tree.path()), expected);
}

TEST(TestSeams, ProductIncludesNone) {
  const std::vector<std::string> misplaced = misplacedSeamIncludes(KELB_SOURCE_DIR);
  EXPECT_TRUE(misplaced.empty()) << "testing or state headers included by the product:\n" << joined(misplaced);
}

}  // namespace
}  // namespace kelb::test
