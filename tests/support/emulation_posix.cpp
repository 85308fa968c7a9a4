#include "support/emulation.h"

#include <sys/utsname.h>

#include <fstream>
#include <string>

namespace kelb::test {

bool underQemuUser() {
  std::ifstream arch("/proc/sys/kernel/arch");
  std::string kernelProcessor;
  // A kernel without the entry is taken as running the program natively.
  if (!std::getline(arch, kernelProcessor)) return false;
  utsname names{};
  return ::uname(&names) == 0 && kernelProcessor != names.machine;
}

}  // namespace kelb::test
