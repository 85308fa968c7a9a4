// What only tests, fuzz targets and benchmarks call is declared in a
// name_testing.h and defined in its name_testing.cpp; the module state those
// hooks reach is declared in the library's name_internal.h, and nowhere else:
// a module's own name_state.h is no seam, and every include of one is named.
// Within src/ only name_testing.cpp includes the testing header, and only the
// library's own .cpp files (in its folder) the internal one. So no product
// file and no other header can reach a hook or another library's state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/tree_files.h"

namespace kelb::test {
namespace {

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Whether the file (a path below the tree's top) may include the testing,
// internal or state header (as written in the include); none may include a
// state header.
bool mayInclude(const std::string& file, const std::string& included) {
  const std::string header = "src/" + included;
  if (header.ends_with("_testing.h")) return file == header.substr(0, header.size() - 2) + ".cpp";
  if (header.ends_with("_internal.h")) return folderOf(file) == folderOf(header) && file.ends_with(".cpp");
  return false;
}

// "file:line: include" for every include of a testing, internal or state
// header under root/src by a file that may not include it.
std::vector<std::string> misplacedSeamIncludes(const std::filesystem::path& root) {
  std::vector<std::string> misplaced;
  for (const std::string& file : treeFiles(root, "src", {".cpp", ".h", ".S"})) {
    const std::vector<std::string> lines = fileLines(root / file);
    for (std::size_t number = 1; number <= lines.size(); ++number) {
      const std::optional<Include> include = includeOf(lines[number - 1]);
      if (!include || !include->quoted) continue;
      const std::string& header = include->header;
      if (!header.ends_with("_testing.h") && !header.ends_with("_internal.h") && !header.ends_with("_state.h"))
        continue;
      if (!mayInclude(file, header))
        misplaced.push_back(file + ":" + std::to_string(number) + ": " + lines[number - 1]);
    }
  }
  return misplaced;
}

TEST(TestSeams, PlantedIncludesAreNamed) {
  TempDir tree;
  plant(tree.path(), "src/textio/textio_testing.cpp",
        "#include \"textio/textio_testing.h\"\n#include \"textio/textio_internal.h\"\n");
  plant(tree.path(), "src/textio/io_result.cpp",
        "#include \"textio/textio_internal.h\"\n#include \"textio/textio_testing.h\"\n");
  plant(tree.path(), "src/textio/textio_testing.h", "#include \"textio/textio_internal.h\"\n");
  plant(tree.path(), "src/failure/run_error.cpp", "#include \"textio/textio_internal.h\"\n");
  plant(tree.path(), "src/failure/failure_testing.cpp",
        "#include \"failure/failure_testing.h\"\n#include \"textio/textio_testing.h\"\n");
  plant(tree.path(), "src/driver/item_pass/item_pass.cpp", "#include \"driver/item_pass/item_pass_internal.h\"\n");
  plant(tree.path(), "src/driver/driver.cpp", "#include \"driver/item_pass/item_pass_internal.h\"\n");
  // A module's own state header, even from its own files.
  plant(tree.path(), "src/failure/startup.cpp", "#include \"failure/startup_state.h\"\n");
  plant(tree.path(), "src/failure/startup_testing.cpp", "#include \"failure/startup_state.h\"\n");
  const std::vector<std::string> expected = {
      "src/driver/driver.cpp:1: #include \"driver/item_pass/item_pass_internal.h\"",
      "src/failure/failure_testing.cpp:2: #include \"textio/textio_testing.h\"",
      "src/failure/run_error.cpp:1: #include \"textio/textio_internal.h\"",
      "src/failure/startup.cpp:1: #include \"failure/startup_state.h\"",
      "src/failure/startup_testing.cpp:1: #include \"failure/startup_state.h\"",
      "src/textio/io_result.cpp:2: #include \"textio/textio_testing.h\"",
      "src/textio/textio_testing.h:1: #include \"textio/textio_internal.h\"",
  };
  EXPECT_EQ(misplacedSeamIncludes(tree.path()), expected);
}

TEST(TestSeams, ProductIncludesNone) {
  const std::vector<std::string> misplaced = misplacedSeamIncludes(KELB_SOURCE_DIR);
  EXPECT_TRUE(misplaced.empty()) << "testing, internal or state headers included where they may not be:\n"
                                 << joined(misplaced);
}

}  // namespace
}  // namespace kelb::test
