#include "driver/item_pass/processor_features_aarch64.h"

#include <asm/hwcap.h>
#include <sys/auxv.h>

namespace kelb {

bool asimdUsable(std::uint64_t hwcap) {
  const std::uint64_t wanted = HWCAP_FP | HWCAP_ASIMD;
  return (hwcap & wanted) == wanted;
}

std::uint64_t readHardwareCapabilities() { return ::getauxval(AT_HWCAP); }

}  // namespace kelb
