// A file system's answer to flock, made real for a whole process: run in the
// child just before exec (RunOptions::inChild), it makes every flock of the
// program fail with `error`, as a file system without locks refuses it
// (ENOLCK, ENOSYS, EOPNOTSUPP) or as a lock held elsewhere does (EWOULDBLOCK).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace kelb::test {

// The filter answers the calls of this build's own processor (SYS_flock is
// its number there).
#if defined(__aarch64__)
inline constexpr std::uint32_t FLOCK_FILTER_ARCH = AUDIT_ARCH_AARCH64;
#elif defined(__powerpc64__)
inline constexpr std::uint32_t FLOCK_FILTER_ARCH = AUDIT_ARCH_PPC64LE;
#elif defined(__s390x__)
inline constexpr std::uint32_t FLOCK_FILTER_ARCH = AUDIT_ARCH_S390X;
#elif defined(__riscv)
inline constexpr std::uint32_t FLOCK_FILTER_ARCH = AUDIT_ARCH_RISCV64;
#elif defined(__x86_64__)
inline constexpr std::uint32_t FLOCK_FILTER_ARCH = AUDIT_ARCH_X86_64;
#endif

inline void failFlockWith(int error) {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FLOCK_FILTER_ARCH, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    std::perror("seccomp");
    std::_Exit(126);
  }
}

}  // namespace kelb::test
