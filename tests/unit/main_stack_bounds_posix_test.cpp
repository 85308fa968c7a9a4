// The main thread's stack as the process knows it without /proc, held against
// what /proc shows of the same stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/resource.h>

#include "platform/posix/main_stack_bounds.h"

namespace kelb::platform {
namespace {

constexpr rlim_t TEST_STACK_LIMIT = 4u << 20;

// The end of the mapping in /proc/self/maps that holds the address.
std::uintptr_t mappingEnd(std::uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    in >> std::hex >> start >> dash >> end;
    if (start <= address && address < end) return end;
  }
  return 0;
}

// Sets the soft stack limit for one test and gives the old one back.
class StackLimit {
 public:
  explicit StackLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_STACK, &saved_);
    struct rlimit changed = saved_;
    changed.rlim_cur = soft;
    set_ = saved_.rlim_max >= soft && ::setrlimit(RLIMIT_STACK, &changed) == 0;
  }
  ~StackLimit() { ::setrlimit(RLIMIT_STACK, &saved_); }
  bool set() const { return set_; }

 private:
  struct rlimit saved_ {};
  bool set_ = false;
};

// gtest runs the tests on the main thread.
TEST(MainStackFromArgumentBlock, IsTheStackMappingDownToTheStackLimit) {
  const StackLimit limit(TEST_STACK_LIMIT);
  if (!limit.set()) GTEST_SKIP() << "the hard stack limit is below " << TEST_STACK_LIMIT;
  const StackBounds bounds = mainStackFromArgumentBlock();
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));

  const std::uintptr_t top = mappingEnd(here);
  ASSERT_NE(top, 0u) << "no /proc/self/maps to compare with";
  EXPECT_EQ(bounds.high, top);
  EXPECT_EQ(bounds.low, top - TEST_STACK_LIMIT);
  EXPECT_TRUE(bounds.contains(here, 64));

  // The C library, which reads /proc, gives the same low end; its high end
  // stops below the argument block.
  pthread_attr_t attributes;
  ASSERT_EQ(::pthread_getattr_np(::pthread_self(), &attributes), 0);
  void* address = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(::pthread_attr_getstack(&attributes, &address, &size), 0);
  ::pthread_attr_destroy(&attributes);
  EXPECT_EQ(bounds.low, reinterpret_cast<std::uintptr_t>(address));
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(address) + size, bounds.high);
}

TEST(MainStackFromArgumentBlock, UnlimitedStackTakesTheUsualEightMegabytes) {
  const StackLimit limit(RLIM_INFINITY);
  if (!limit.set()) GTEST_SKIP() << "the hard stack limit is finite";
  const StackBounds bounds = mainStackFromArgumentBlock();
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  EXPECT_EQ(bounds.high, mappingEnd(here));
  EXPECT_EQ(bounds.high - bounds.low, std::uintptr_t{8} << 20);
}

}  // namespace
}  // namespace kelb::platform
