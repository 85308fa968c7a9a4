// The layers of src/ (doc/HACKING.md, The layers): each folder, and the
// folders whose headers its files may include. Every library has all of src/
// on its include path, so only this test keeps an upward or cross-backend
// include out. Outside the two backends a file includes no system header but
// the C++ library's, the compiler's intrinsics and cpuid.h, and what arm64
// has in cpuid.h's place, Linux's report of the processor's features
// (sys/auxv.h, asm/hwcap.h): only the backends speak POSIX or kernel32.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "rules/tree_files.h"

namespace kelb::test {
namespace {

const std::map<std::string, std::set<std::string>> LAYERS = {
    {"platform", {"platform"}},
    {"platform/posix", {"platform/posix", "platform"}},
    {"platform/windows", {"platform/windows", "platform"}},
    {"textio", {"textio", "platform"}},
    {"failure", {"failure", "textio", "platform"}},
    {"driver", {"driver", "driver/item_pass", "failure", "textio", "platform"}},
    {"driver/item_pass", {"driver/item_pass"}},
};

// "file:line: include  (why)" for every include under root/src that the map
// forbids, and for every file in a folder that the map does not name.
// The system headers that tell or drive the processor, which any layer may
// include (besides the compiler's *intrin.h).
const std::set<std::string> PROCESSOR_HEADERS = {"cpuid.h", "arm_neon.h", "sys/auxv.h", "asm/hwcap.h"};

std::vector<std::string> layerViolations(const std::filesystem::path& root) {
  std::vector<std::string> violations;
  for (const std::string& file : treeFiles(root, "src", {".cpp", ".h", ".S"})) {
    const std::string folder = file.substr(4, file.rfind('/') - 4);
    const auto layer = LAYERS.find(folder);
    const bool backend = folder == "platform/posix" || folder == "platform/windows";
    const std::vector<std::string> lines = fileLines(root / file);
    for (std::size_t number = 1; number <= lines.size(); ++number) {
      const std::optional<Include> include = includeOf(lines[number - 1]);
      if (!include) continue;
      const std::string where = file + ":" + std::to_string(number) + ": " + lines[number - 1];
      const std::string& header = include->header;
      if (layer == LAYERS.end()) {
        violations.push_back(where + "  (folder " + folder + " is in no layer)");
      } else if (include->quoted) {
        const std::string from = header.substr(0, header.rfind('/'));
        if (!layer->second.contains(from))
          violations.push_back(where + "  (" + folder + " may not include " + from + ")");
      } else if (!backend && header.ends_with(".h") && !PROCESSOR_HEADERS.contains(header) &&
                 !header.ends_with("intrin.h")) {
        violations.push_back(where + "  (only platform/posix and platform/windows include system headers)");
      }
    }
  }
  return violations;
}

// The file:line of each violation.
std::vector<std::string> places(const std::vector<std::string>& violations) {
  std::vector<std::string> found;
  for (const std::string& violation : violations) found.push_back(violation.substr(0, violation.find(": ")));
  return found;
}

// The check names every kind of include it is for, and nothing the map allows.
TEST(Layers, PlantedIncludesAreNamed) {
  TempDir tree;
  plant(tree.path(), "src/textio/upward.cpp",
        "#include \"textio/text_channel.h\"\n"          // its own layer
        "#include \"platform/posix/system_calls.h\"\n"  // a backend
        "#include \"failure/failure.h\"\n"              // a layer above
        "#include <cstdint>\n");                        // the C++ library
  plant(tree.path(), "src/platform/upward.h",
        "#include \"platform/windows_types.h\"\n"
        "#include \"failure/failure.h\"\n"
        "  #  include <unistd.h>\n");
  plant(tree.path(), "src/platform/posix/cross.cpp",
        "#include <unistd.h>\n"
        "#include \"platform/windows/system_calls.h\"\n");
  plant(tree.path(), "src/failure/upward.cpp", "#include \"textio/text_channel.h\"\n#include \"driver/driver.h\"\n");
  plant(tree.path(), "src/driver/item_pass/kernel.cpp",
        "#include <immintrin.h>\n"
        "#include <cpuid.h>\n"
        "#include \"driver/item_pass/item_pass.h\"\n"
        "#include \"textio/io_result.h\"\n"
        "#include \"platform/windows_types.h\"\n");
  plant(tree.path(), "src/driver/entry.S", "#include \"failure/failure.h\"\n#include \"tools/missing.h\"\n");
  plant(tree.path(), "src/elsewhere/stray.cpp", "#include <cstdint>\n");
  const std::vector<std::string> expected = {
      "src/driver/entry.S:2",      "src/driver/item_pass/kernel.cpp:4", "src/driver/item_pass/kernel.cpp:5",
      "src/elsewhere/stray.cpp:1", "src/failure/upward.cpp:2",          "src/platform/posix/cross.cpp:2",
      "src/platform/upward.h:2",   "src/platform/upward.h:3",           "src/textio/upward.cpp:2",
      "src/textio/upward.cpp:3",
  };
  const std::vector<std::string> violations = layerViolations(tree.path());
  EXPECT_EQ(places(violations), expected) << joined(violations);
}

TEST(Layers, SrcKeepsThem) {
  const std::vector<std::string> violations = layerViolations(KELB_SOURCE_DIR);
  EXPECT_TRUE(violations.empty()) << "includes that break the layers (doc/HACKING.md, The layers):\n"
                                  << joined(violations);
}

}  // namespace
}  // namespace kelb::test
