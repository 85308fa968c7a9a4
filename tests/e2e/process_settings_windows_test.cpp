// kelb.exe as Windows sees it, read back under Wine by a probe that carries
// kelb.exe's own resources and is entered as kelb.exe is: its manifest asks
// to run as the invoker (so Windows never virtualises kelb's files), its
// version information gives the project's version, and its error mode keeps
// every failure from becoming a dialog box.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

// SEM_FAILCRITICALERRORS, SEM_NOGPFAULTERRORBOX and SEM_NOOPENFILEERRORBOX.
constexpr unsigned NO_DIALOG_FLAGS = 0x0001 | 0x0002 | 0x8000;
// ACTCTX_RUN_LEVEL_AS_INVOKER.
constexpr const char* RUN_LEVEL_AS_INVOKER = "1";

// The probe's "name=value" lines.
std::map<std::string, std::string> probeValues(std::vector<std::string> args,
                                               const char* probe = "probe_process_settings") {
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  options.program = probePath(probe);
  options.args = std::move(args);
  const RunResult run = runProgram(options);
  EXPECT_TRUE(run.exited && run.exitCode == 0) << run.out << run.err;
  std::map<std::string, std::string> values;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const std::size_t equals = line.find('='); equals != std::string::npos)
      values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

TEST(WindowsProcessSettings, TheProcessRunsAsTheInvokerWithNoErrorDialogs) {
  const auto values = probeValues({"process"});
  EXPECT_EQ(values.count("run level") ? values.at("run level") : "", RUN_LEVEL_AS_INVOKER);
  ASSERT_TRUE(values.count("inherited error mode") && values.count("error mode"));
  const unsigned inherited = static_cast<unsigned>(std::stoul(values.at("inherited error mode")));
  const unsigned mode = static_cast<unsigned>(std::stoul(values.at("error mode")));
  EXPECT_EQ(mode, inherited | NO_DIALOG_FLAGS) << "the three flags added to the inherited mode";
}

// On Windows a child starts with its parent's error mode, and kelb.exe adds
// its three flags to it; Wine starts every child from 0. The parent here
// keeps SEM_NOALIGNMENTFAULTEXCEPT, which no one can take back and which
// changes nothing on x86.
TEST(WindowsProcessSettings, TheNoDialogFlagsAreAddedToTheModeInheritedFromTheParent) {
  constexpr unsigned OWN_FLAG = SEM_NOALIGNMENTFAULTEXCEPT;
  const UINT previous = ::SetErrorMode(::GetErrorMode() | OWN_FLAG);
  const auto values = probeValues({"process"});
  ::SetErrorMode(previous | OWN_FLAG);
  ASSERT_TRUE(values.count("inherited error mode") && values.count("error mode"));
  const unsigned inherited = static_cast<unsigned>(std::stoul(values.at("inherited error mode")));
  const unsigned mode = static_cast<unsigned>(std::stoul(values.at("error mode")));
  if (underWine()) {
    SCOPED_TRACE("Wine's expectation: a child never inherits its parent's error mode");
    EXPECT_EQ(inherited, 0u);
  } else {
    SCOPED_TRACE("Windows' expectation");
    EXPECT_EQ(inherited & OWN_FLAG, OWN_FLAG);
  }
  EXPECT_EQ(mode, inherited | NO_DIALOG_FLAGS);
}

// kelb.exe's own manifest, and programs without one for contrast: asked
// from outside and from inside the running program.
TEST(WindowsProcessSettings, OnlyKelbExesManifestAsksForTheInvokersRunLevel) {
  EXPECT_EQ(probeValues({"manifest", KELB_BINARY})["run level"], RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(probeValues({"manifest", probePath("probe_hold_file")})["run level"], "0");
  EXPECT_EQ(probeValues({"process"}, "probe_process_settings_bare")["run level"], "0");
}

// FILEVERSION and PRODUCTVERSION hold four numbers: the project's, padded with 0.
std::string fourPartVersion(const std::string& version) {
  std::vector<std::string> parts;
  std::istringstream in(version);
  for (std::string part; std::getline(in, part, '.');) parts.push_back(part);
  while (parts.size() < 4) parts.push_back("0");
  return parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
}

// Windows refuses to start a program whose manifest it cannot parse, and its
// schema wants major.minor.build.revision there; the project's version may
// have fewer parts.
TEST(WindowsProcessSettings, KelbExesManifestGivesTheVersionResourcesFourPartVersion) {
  const std::string version = probeValues({"manifest", KELB_BINARY})["assembly version"];
  EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
  EXPECT_EQ(version, probeValues({"version", KELB_BINARY})["fixed file version"]);
}

TEST(WindowsProcessSettings, KelbExesVersionInformationNamesTheProjectsVersion) {
  auto values = probeValues({"version", KELB_BINARY});
  EXPECT_EQ(values["fixed file version"], fourPartVersion(KELB_VERSION));
  EXPECT_EQ(values["fixed product version"], fourPartVersion(KELB_VERSION));
  EXPECT_EQ(values["file type"], "1") << "VFT_APP";
  EXPECT_EQ(values["FileVersion"], KELB_VERSION);
  EXPECT_EQ(values["ProductVersion"], KELB_VERSION);
  EXPECT_EQ(values["ProductName"], "kelb");
  EXPECT_EQ(values["InternalName"], "kelb");
  EXPECT_EQ(values["OriginalFilename"], "kelb.exe");
  EXPECT_NE(values["FileDescription"], "");
  EXPECT_NE(values["LegalCopyright"].find("MIT"), std::string::npos) << values["LegalCopyright"];
  EXPECT_NE(values["LegalCopyright"].find("the kelb developers"), std::string::npos);
}

}  // namespace
}  // namespace kelb::test
