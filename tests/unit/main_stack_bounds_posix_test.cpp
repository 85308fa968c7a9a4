// The main thread's stack, from /proc/self/maps and as the process knows it
// without /proc, held against what the C library and /proc show of it.
#include <gtest/gtest.h>

#include "support/emulation.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <map>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/resource.h>

#include "platform/posix/main_stack_bounds.h"
#include "unit/injected_calls.h"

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

// What the C library gives the calling thread, the main one here.
StackBounds libraryBounds() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return {};
  void* address = nullptr;
  std::size_t size = 0;
  const int got = ::pthread_attr_getstack(&attributes, &address, &size);
  ::pthread_attr_destroy(&attributes);
  if (got != 0) return {};
  return {reinterpret_cast<std::uintptr_t>(address), reinterpret_cast<std::uintptr_t>(address) + size};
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
  KELB_SKIP_UNDER_QEMU_USER("qemu maps the program a stack of its own size, whatever the stack limit says");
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

struct LimitCase {
  const char* name;
  rlim_t soft;
};

// Unlimited takes the cut at the mapping below.
TEST(MainStackFromMaps, IsWhatTheCLibraryGivesForEveryStackLimit) {
  const LimitCase cases[] = {{"4 MiB", TEST_STACK_LIMIT}, {"64 MiB", rlim_t{64} << 20}, {"unlimited", RLIM_INFINITY}};
  int compared = 0;
  for (const LimitCase& limitCase : cases) {
    SCOPED_TRACE(limitCase.name);
    const StackLimit limit(limitCase.soft);
    if (!limit.set()) continue;  // above the hard limit
    const StackBounds expected = libraryBounds();
    ASSERT_NE(expected.high, 0u) << "the C library cannot read /proc/self/maps";
    const StackBounds bounds = mainStackFromMaps();
    EXPECT_EQ(bounds.low, expected.low);
    EXPECT_EQ(bounds.high, expected.high);
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "the hard stack limit is below every case's";
}

TEST(MainStackFromMaps, HoldsTheCurrentFrame) {
  const StackBounds bounds = mainStackFromMaps();
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  EXPECT_TRUE(bounds.contains(here, 64));
  EXPECT_EQ(bounds.high, libraryBounds().high);
}

// Reads that stop anywhere in a line, even inside the mapping's addresses.
TEST(MainStackFromMaps, TakesTheFileInPiecesOfAnySize) {
  const StackBounds expected = libraryBounds();
  ASSERT_NE(expected.high, 0u);
  const std::map<int, test::Outcome> pieces[] = {
      {{1, test::shortTo(1)}},
      {{1, test::shortTo(5)}, {2, test::shortTo(1)}, {3, test::shortTo(28)}},
      {{1, test::shortTo(33)}, {2, test::shortTo(34)}, {3, test::shortTo(35)}},
      {{1, test::shortTo(100)}, {2, test::shortTo(7)}, {3, test::shortTo(3)}, {4, test::shortTo(60)}},
  };
  for (const auto& script : pieces) {
    SCOPED_TRACE(script.begin()->second.atMost);
    const test::InjectedCalls<test::calls::read> reads(script);
    const StackBounds bounds = mainStackFromMaps();
    EXPECT_EQ(bounds.low, expected.low);
    EXPECT_EQ(bounds.high, expected.high);
  }
}

// Where the line of the mapping that holds the address starts in
// /proc/self/maps; -1 for none.
long mappingLineOffset(std::uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  long offset = 0;
  for (std::string line; std::getline(maps, line); offset += static_cast<long>(line.size()) + 1) {
    std::istringstream in(line);
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    in >> std::hex >> start >> dash >> end;
    if (start <= address && address < end) return offset;
  }
  return -1;
}

// A read that ends inside the stack's own line, even inside its addresses:
// the reads give one byte each up to the cut, then whatever the file has.
TEST(MainStackFromMaps, TakesAReadCutInsideTheStacksLine) {
  const StackBounds expected = libraryBounds();
  ASSERT_NE(expected.high, 0u);
  const long line = mappingLineOffset(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
  ASSERT_GE(line, 0) << "no mapping of /proc/self/maps holds this frame";
  for (const long into : {1, 12, 13, 20, 25, 33}) {
    SCOPED_TRACE(std::to_string(into) + " bytes into the stack's line");
    std::map<int, test::Outcome> script;
    for (int call = 1; call <= line + into; ++call) script[call] = test::shortTo(1);
    const test::InjectedCalls<test::calls::read> reads(script);
    const StackBounds bounds = mainStackFromMaps();
    EXPECT_EQ(bounds.low, expected.low);
    EXPECT_EQ(bounds.high, expected.high);
  }
}

// A signal that interrupts the open or a read makes the call again, as every
// other file call of the layer does.
TEST(MainStackFromMaps, MakesAnInterruptedCallAgain) {
  const StackBounds expected = libraryBounds();
  ASSERT_NE(expected.high, 0u);
  {
    const test::InjectedCalls<test::calls::open> opens({{1, test::failWith(EINTR)}});
    EXPECT_EQ(mainStackFromMaps().high, expected.high) << "open";
  }
  {
    const test::InjectedCalls<test::calls::read> reads({{1, test::failWith(EINTR)}});
    EXPECT_EQ(mainStackFromMaps().high, expected.high) << "first read";
  }
  {
    const test::InjectedCalls<test::calls::read> reads({{1, test::shortTo(40)}, {2, test::failWith(EINTR)}});
    EXPECT_EQ(mainStackFromMaps().high, expected.high) << "second read";
  }
}

// Each step that can fail leaves the bounds empty, for the caller to work
// them out without /proc.
TEST(MainStackFromMaps, IsEmptyWhenAStepFails) {
  {
    const test::InjectedCalls<test::calls::open> opens({{1, test::failWith(EMFILE)}});
    EXPECT_EQ(mainStackFromMaps().high, 0u) << "open";
  }
  {
    const test::InjectedCalls<test::calls::read> reads({{1, test::failWith(EIO)}});
    EXPECT_EQ(mainStackFromMaps().high, 0u) << "first read";
  }
  {
    const test::InjectedCalls<test::calls::read> reads({{1, test::shortTo(40)}, {2, test::failWith(EIO)}});
    EXPECT_EQ(mainStackFromMaps().high, 0u) << "second read";
  }
  {
    const test::InjectedCalls<&SystemCalls::getrlimit> limits({{1, test::failWith(EPERM)}});
    EXPECT_EQ(mainStackFromMaps().high, 0u) << "getrlimit";
  }
}

}  // namespace
}  // namespace kelb::platform
