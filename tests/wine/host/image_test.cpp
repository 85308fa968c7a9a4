// What the Windows build promises about kelb.exe's image, read with the cross
// toolchain's objdump and nm: the bytes are the same on every Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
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

// Where the stack pointer stands, as a function's code moves it: from the
// last instruction that aligned it (and $-N,%esp) to N bytes, the offset from
// there; nothing known before such an instruction or after %esp is loaded
// otherwise. Code after a jump or return is reached by a jump: it starts
// where a jump seen before it left the stack pointer.
class StackPointer {
 public:
  unsigned alignment() const { return state_.alignment; }
  long offset() const { return state_.offset; }

  // One line of objdump's disassembly: "  address:\tinstruction".
  void follow(std::uint64_t address, const std::string& instruction) {
    if (!fallsThrough_) {
      const auto jump = jumps_.find(address);
      state_ = jump != jumps_.end() ? jump->second : State{};
    }
    std::istringstream in(instruction);
    std::string mnemonic, operands;
    in >> mnemonic >> operands;
    fallsThrough_ = mnemonic != "jmp" && mnemonic != "ret";
    if (mnemonic.starts_with("j") && !operands.starts_with("*"))
      jumps_.emplace(std::stoull(operands, nullptr, 16), state_);
    const auto immediate = [&] { return std::stol(operands.substr(1, operands.find(',') - 1), nullptr, 16); };
    if (mnemonic == "push") state_.offset -= 4;
    if (mnemonic == "pop") state_.offset += 4;
    if (!operands.ends_with(",%esp")) return;
    if (mnemonic == "and" && operands.starts_with("$0xff")) {
      state_ = {static_cast<unsigned>(-static_cast<std::int32_t>(std::stoul(operands.substr(1), nullptr, 16))), 0};
    } else if (mnemonic == "sub" && operands.starts_with("$")) {
      state_.offset -= immediate();
    } else if (mnemonic == "add" && operands.starts_with("$")) {
      state_.offset += immediate();
    } else {
      state_ = {};
    }
  }

 private:
  struct State {
    unsigned alignment = 0;
    long offset = 0;
  };
  State state_;
  bool fallsThrough_ = true;
  std::map<std::uint64_t, State> jumps_;
};

// The i386 Windows stack is only 4-byte aligned. An aligned AVX access to a
// stack slot is right only where the function has aligned %esp itself and
// reaches the slot through it: clang realigns the frame of a function that
// spills a vector and then uses aligned moves; GCC for Windows does not
// realign for 32-byte locals (nor, with -mstackrealign, use aligned moves)
// and touches the stack only with unaligned moves. An aligned access through
// %ebp, which keeps the caller's alignment, or at a slot the realignment does
// not cover would fault on half of the calls (on most calls for a 64-byte
// one).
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
      StackPointer stack;
      for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find(":\t");
        if (tab == std::string::npos) continue;
        const std::string instruction = line.substr(tab + 2);
        stack.follow(std::stoull(line.substr(0, tab), nullptr, 16), instruction);
        const bool aligned = instruction.starts_with("vmovdqa") || instruction.starts_with("vmovaps") ||
                             instruction.starts_with("vmovapd");
        if (!aligned) continue;
        EXPECT_EQ(instruction.find("(%ebp"), std::string::npos) << kernel << ": " << line;
        const std::size_t base = instruction.find("(%esp");
        if (base == std::string::npos) continue;
        const unsigned size = instruction.find("%zmm") != std::string::npos   ? 64
                              : instruction.find("%ymm") != std::string::npos ? 32
                                                                              : 16;
        const std::size_t start = instruction.find_last_of(" ,", base) + 1;
        const long displacement = base == start ? 0 : std::stol(instruction.substr(start, base - start), nullptr, 16);
        EXPECT_TRUE(stack.alignment() >= size && (stack.offset() + displacement) % size == 0)
            << kernel << ": " << line << " (the stack aligned to " << stack.alignment() << ", at " << stack.offset()
            << " from there)";
      }
    }
  }
}

}  // namespace
}  // namespace kelb::test
