// Whether a Linux test program runs under qemu-user, which shows a program
// of one processor on a kernel of another. qemu-user differs from a kernel
// on the program's own processor in a few places (doc/platforms.md, "What
// qemu-user cannot show"): the tests of those cases keep what real hardware
// does as their expectation and are not run under qemu, saying why.
#pragma once

namespace kelb::test {

// True when the kernel's processor (/proc/sys/kernel/arch, which qemu-user
// passes through) is not the one uname() names, which qemu-user gives as
// the program's own.
bool underQemuUser();

}  // namespace kelb::test

// Leaves the test as "not run" under qemu-user, giving why.
#define KELB_SKIP_UNDER_QEMU_USER(why) \
  if (::kelb::test::underQemuUser()) GTEST_SKIP() << "qemu-user: " << why
