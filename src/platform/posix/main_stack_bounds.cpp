#include "platform/posix/main_stack_bounds.h"

#include <cstring>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelb::platform {
namespace {

// An unlimited stack gives no extent to take; the usual default stands in,
// so that the walk still never reads far below the frames it was given.
constexpr std::uintptr_t UNLIMITED_STACK_EXTENT = 8u << 20;

std::uintptr_t stackExtent(std::uintptr_t pageSize) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UNLIMITED_STACK_EXTENT;
  return static_cast<std::uintptr_t>(limit.rlim_cur) & ~(pageSize - 1);
}

}  // namespace

StackBounds mainStackFromArgumentBlock() {
  const auto* fileName = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (fileName == nullptr) return {};
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t nameEnd = reinterpret_cast<std::uintptr_t>(fileName) + std::strlen(fileName) + 1;
  const std::uintptr_t high = (nameEnd + pageSize - 1) & ~(pageSize - 1);
  const std::uintptr_t extent = stackExtent(pageSize);
  const StackBounds bounds{high > extent ? high - extent : pageSize, high};
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return bounds.contains(here, 0) ? bounds : StackBounds{};
}

}  // namespace kelb::platform
