// A write that fails as on a device that runs full at that very write: run in
// the child just before exec (RunOptions::inChild), it makes every write of
// exactly `size` bytes to a descriptor above 2 fail with ENOSPC, for the
// program and everything it starts (Wine's 32-bit processes included).
// Standard output and error are left alone, so the report still gets out.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

namespace kelb::test {

inline void failWritesOfSize(std::uint32_t size) {
  constexpr std::uint32_t X86_64_WRITE = 1, X86_64_PWRITE64 = 18;
  constexpr std::uint32_t I386_WRITE = 4, I386_PWRITE64 = 181;
  constexpr std::uint32_t AARCH64_WRITE = 64, AARCH64_PWRITE64 = 68;
  // The low half of an argument: the three processors are little-endian.
  constexpr std::uint32_t FD = offsetof(seccomp_data, args[0]);
  constexpr std::uint32_t COUNT = offsetof(seccomp_data, args[2]);
  sock_filter program[] = {
      /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3),
      /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, X86_64_WRITE, 10, 0),
      /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, X86_64_PWRITE64, 9, 8),
      /* 5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 3),
      /* 6 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, I386_WRITE, 6, 0),
      /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, I386_PWRITE64, 5, 4),
      /* 9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_AARCH64, 0, 3),
      /* 10 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AARCH64_WRITE, 2, 0),
      /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AARCH64_PWRITE64, 1, 0),
      /* 13 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      /* 14 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, FD),
      /* 15 */ BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 2, 0, 2),
      /* 16 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, COUNT),
      /* 17 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, size, 1, 0),
      /* 18 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      /* 19 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSPC & SECCOMP_RET_DATA)),
  };
  const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    std::perror("seccomp");
    std::_Exit(126);
  }
}

}  // namespace kelb::test
