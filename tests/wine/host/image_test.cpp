// What the Windows build promises about kelb.exe's image, read with the cross
// toolchain's objdump and nm: the bytes are the same on every Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/testing_names.h"
#include "support/process_runner.h"
#include "support/symbols.h"

namespace kelb::test {
namespace {

std::string toolOutput(const std::string& tool, const std::vector<std::string>& args) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec \"$0\" \"$@\"", tool};
  options.args.insert(options.args.end(), args.begin(), args.end());
  const RunResult run = runProgram(options);
  EXPECT_TRUE(run.exited && run.exitCode == 0) << tool << ": " << run.err;
  return run.out;
}

// The Windows build compares kelb.exe with a Linux kelb of the same tree.
TEST(Image, HoldsNoNameOfATestingHeader) {
  expectNoTestingName(KELB_BINUTILS_PREFIX "nm", KELB_BINARY);
  expectNoTestingName("nm", KELB_LINUX_BINARY);
}

TEST(WindowsImage, IsAConsolePe32AtItsFixedBaseNeedingOnlySystemDlls) {
  const std::string headers = toolOutput(KELB_BINUTILS_PREFIX "objdump", {"-p", KELB_BINARY});
  EXPECT_NE(headers.find("file format pei-i386"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Magic\t\t\t010b\t(PE32)"), std::string::npos);
  EXPECT_NE(headers.find("ImageBase\t\t00400000"), std::string::npos);
  EXPECT_NE(headers.find("Subsystem\t\t00000003\t(Windows CUI)"), std::string::npos);
  std::istringstream lines(headers);
  std::vector<std::string> dlls;
  for (std::string line; std::getline(lines, line);) {
    const std::string dllName = "DLL Name: ";
    if (const std::size_t at = line.find(dllName); at != std::string::npos)
      dlls.push_back(line.substr(at + dllName.size()));
    // The image may not move: no IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE (0x40).
    if (line.rfind("DllCharacteristics", 0) == 0) {
      const unsigned flags = static_cast<unsigned>(std::stoul(line.substr(line.find_last_of('\t') + 1), nullptr, 16));
      EXPECT_EQ(flags & 0x40u, 0u) << line;
    }
  }
  std::sort(dlls.begin(), dlls.end());
  EXPECT_EQ(dlls, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"})) << headers;
}

// One backend per binary: kelb.exe holds the Windows one and none of the
// POSIX one, the Linux kelb the other way round.
TEST(WindowsImage, HoldsTheWindowsBackendOnly) {
  const std::string windows = toolOutput(KELB_BINUTILS_PREFIX "nm", {"-C", KELB_BINARY});
  const std::string linux = toolOutput("nm", {"-C", KELB_LINUX_BINARY});
  EXPECT_NE(windows.find("kelb::platform::recordedStackSegment()"), std::string::npos);
  EXPECT_EQ(windows.find("kelb::platform::windowsErrorFromErrno"), std::string::npos);
  EXPECT_EQ(windows.find("kelb::platform::exceptionCodeFromSignal"), std::string::npos);
  EXPECT_NE(linux.find("kelb::platform::windowsErrorFromErrno"), std::string::npos);
  EXPECT_EQ(linux.find("kelb::platform::recordedStackSegment()"), std::string::npos);
}

// The i386 Windows stack is only 4-byte aligned, and GCC for Windows does not
// realign it for 32-byte locals: an aligned AVX access to a stack slot would
// fault on half of the calls (on most calls for a 64-byte one). The AVX2 and
// AVX-512 kernels may touch the stack only with unaligned moves.
TEST(WindowsImage, VectorKernelsUseNoAlignedStackAccess) {
  struct Isa {
    const char* suffix;     // kelb::applyItem...Avx2(...)
    const char* registers;  // what its code must hold
  };
  for (const Isa& isa : {Isa{"Avx2", "ymm"}, Isa{"Avx512", "zmm"}}) {
    std::vector<std::string> kernels;
    std::istringstream symbols(toolOutput(KELB_BINUTILS_PREFIX "nm", {"--defined-only", KELB_BINARY}));
    for (std::string address, type, name; symbols >> address >> type >> name;)
      if (name.find("kelb") != std::string::npos && name.find("applyItem") != std::string::npos &&
          name.find(std::string(isa.suffix) + "E") != std::string::npos)
        kernels.push_back(name);
    ASSERT_EQ(kernels.size(), 4u) << "the " << isa.suffix << " kernels in kelb.exe";
    for (const std::string& kernel : kernels) {
      const std::string code = toolOutput(KELB_BINUTILS_PREFIX "objdump",
                                          {"-d", "--no-show-raw-insn", "--disassemble=" + kernel, KELB_BINARY});
      ASSERT_NE(code.find(isa.registers), std::string::npos) << kernel << " holds no " << isa.registers << " code";
      std::istringstream lines(code);
      for (std::string line; std::getline(lines, line);) {
        const bool aligned = line.find("vmovdqa") != std::string::npos || line.find("vmovaps") != std::string::npos ||
                             line.find("vmovapd") != std::string::npos;
        const bool onStack = line.find("(%esp") != std::string::npos || line.find("(%ebp") != std::string::npos;
        EXPECT_FALSE(aligned && onStack) << kernel << ": " << line;
      }
    }
  }
}

}  // namespace
}  // namespace kelb::test
