/*
 * Puts /proc out of a child's reach by a mount or by a descriptor limit, ending the child if the
 * setup fails.
 */
#include "support/hidden_proc.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelb::test {
namespace {

bool hideProc() {
  // Propagation must be private before the tmpfs is mounted, or the mount could spread to other
  // namespaces.
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && ::access("/proc/self/maps", F_OK) != 0;
}

}  // namespace

bool canMountOverProc() {
  static const bool allowed = [] {
    // The fork keeps the new namespace out of the test process.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(hideProc() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return allowed;
}

void mountOverProc() {
  if (!hideProc()) ::_exit(127);
}

void leaveNoDescriptorFree() {
  const struct rlimit limit = {3, 3};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(127);
}

}  // namespace kelb::test
