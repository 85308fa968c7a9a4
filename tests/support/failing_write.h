// A write that fails as on a device that runs full at that very write: run in
// the child just before exec (RunOptions::inChild), it makes every write of
// exactly `size` bytes to a descriptor above 2 fail with ENOSPC, for the
// program and everything it starts (Wine's 32-bit processes included).
// Standard output and error are left alone, so the report still gets out.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

namespace kelb::test {

// The write calls, by their numbers on each processor whose calls the
// program and what it starts make: an x86-64 process also makes i386 calls
// (Wine's 32-bit processes).
struct WriteCalls {
  std::uint32_t arch;
  std::uint32_t write;
  std::uint32_t pwrite64;
};
#if defined(__x86_64__)
inline constexpr WriteCalls WRITE_CALLS[] = {{AUDIT_ARCH_X86_64, 1, 18}, {AUDIT_ARCH_I386, 4, 181}};
#elif defined(__aarch64__)
inline constexpr WriteCalls WRITE_CALLS[] = {{AUDIT_ARCH_AARCH64, 64, 68}};
#elif defined(__powerpc64__)
inline constexpr WriteCalls WRITE_CALLS[] = {{AUDIT_ARCH_PPC64LE, 4, 180}};
#elif defined(__s390x__)
inline constexpr WriteCalls WRITE_CALLS[] = {{AUDIT_ARCH_S390X, 4, 181}};
#elif defined(__riscv)
inline constexpr WriteCalls WRITE_CALLS[] = {{AUDIT_ARCH_RISCV64, 64, 68}};
#endif

// The low half of a 64-bit argument, which the filter compares: the second
// word on a big-endian processor.
inline constexpr std::uint32_t LOW_HALF = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0;

// The load of the arch; per processor its arch, then its calls' numbers; the
// answer for any other call; the check of a write's descriptor and size,
// with its two answers.
inline constexpr std::size_t PER_PROCESSOR = 4;
inline constexpr std::size_t FILTER_LENGTH = 1 + PER_PROCESSOR * std::size(WRITE_CALLS) + 1 + 6;

constexpr std::array<sock_filter, FILTER_LENGTH> writeFilter(std::uint32_t size) {
  std::array<sock_filter, FILTER_LENGTH> program{};
  constexpr std::size_t allow = 1 + PER_PROCESSOR * std::size(WRITE_CALLS);
  constexpr std::size_t check = allow + 1;
  // The jump from instruction `from` to instruction `to`.
  const auto to = [](std::size_t from, std::size_t target) { return static_cast<std::uint8_t>(target - from - 1); };
  program[0] = sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  std::size_t at = 1;
  for (const WriteCalls& calls : WRITE_CALLS) {
    program[at] = sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls.arch, 0, PER_PROCESSOR - 1);
    program[at + 1] = sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    program[at + 2] = sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls.write, to(at + 2, check), 0);
    program[at + 3] =
        sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls.pwrite64, to(at + 3, check), to(at + 3, allow));
    at += PER_PROCESSOR;
  }
  program[allow] = sock_filter BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  program[check] = sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]) + LOW_HALF);
  program[check + 1] = sock_filter BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 2, 0, 2);
  program[check + 2] = sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]) + LOW_HALF);
  program[check + 3] = sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, size, 1, 0);
  program[check + 4] = sock_filter BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  program[check + 5] = sock_filter BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSPC & SECCOMP_RET_DATA));
  return program;
}

// Built at compile time once, so that the compiler checks every index.
static_assert(writeFilter(1).back().k == (SECCOMP_RET_ERRNO | ENOSPC));

inline void failWritesOfSize(std::uint32_t size) {
  std::array<sock_filter, FILTER_LENGTH> program = writeFilter(size);
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    std::perror("seccomp");
    std::_Exit(126);
  }
}

}  // namespace kelb::test
