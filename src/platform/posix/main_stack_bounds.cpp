#include "platform/posix/main_stack_bounds.h"

#include <cstring>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"

#ifdef __GLIBC__
// The C library's record of where the main thread's stack began (the
// address of the argument count that the kernel left at process entry),
// under a name of our own.
extern void* libcStackEnd __asm__("__libc_stack_end");
#else
#include <pthread.h>
#endif

namespace kelb::platform {
namespace {

// An unlimited stack gives no extent to take; the usual default stands in,
// so that the walk still never reads far below the frames it was given.
constexpr std::uintptr_t UNLIMITED_STACK_EXTENT = 8u << 20;

std::uintptr_t stackExtent(std::uintptr_t pageSize) {
  struct rlimit limit {};
  if (systemCalls.getrlimit.current(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return UNLIMITED_STACK_EXTENT;
  return static_cast<std::uintptr_t>(limit.rlim_cur) & ~(pageSize - 1);
}

#ifdef __GLIBC__
// A line of /proc/self/maps starts "from-to " in lowercase hex: at most 16
// digits each, so its first MAPS_HEADER_LENGTH bytes tell the mapping.
constexpr std::size_t MAPS_HEADER_LENGTH = 34;
constexpr std::size_t MAPS_CHUNK = 4096;
constexpr int MAX_HEX_DIGITS = 16;

// Hex digits from at to end into value; the position after them, or nullptr
// when there are none or too many.
const char* parseHex(const char* at, const char* end, std::uintptr_t& value) {
  value = 0;
  const char* const start = at;
  for (; at != end; ++at) {
    const unsigned byte = static_cast<unsigned char>(*at);
    std::uintptr_t digit;
    if (byte - '0' <= 9u) {
      digit = byte - '0';
    } else if (byte - 'a' <= 5u) {
      digit = byte - 'a' + 10;
    } else {
      break;
    }
    value = value << 4 | digit;
  }
  return at == start || at - start > MAX_HEX_DIGITS ? nullptr : at;
}

// The mapping "from-to" at the start of [line, end), when the line has one.
bool parseMapping(const char* line, const char* end, std::uintptr_t& from, std::uintptr_t& to) {
  const char* at = parseHex(line, end, from);
  if (at == nullptr || at == end || *at != '-') return false;
  return parseHex(at + 1, end, to) != nullptr;
}

// The mapping that holds address, and the end of the mapping listed before
// it (0 for none); false when the file cannot be read or lists none.
bool findMapping(std::uintptr_t address, std::uintptr_t& to, std::uintptr_t& lastTo) {
  const int fd =
      retryingInterrupted([] { return systemCalls.open.current("/proc/self/maps", O_RDONLY | O_CLOEXEC, 0); });
  if (fd < 0) return false;
  char buffer[MAPS_CHUNK];
  std::size_t filled = 0;
  bool inLine = false;  // the current line's mapping is taken; its rest is due
  bool found = false;
  lastTo = 0;
  for (;;) {
    const ssize_t got =
        retryingInterrupted([&] { return systemCalls.read.current(fd, buffer + filled, sizeof buffer - filled); });
    if (got < 0) break;
    const bool atEnd = got == 0;  // a last line without its line end is whole
    filled += static_cast<std::size_t>(got);
    const char* at = buffer;
    const char* const end = buffer + filled;
    while (at != end) {
      const auto* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      if (!inLine) {
        // A line cut by the chunk's end waits for the next chunk, unless
        // its mapping is there already.
        if (lineEnd == nullptr && !atEnd && static_cast<std::size_t>(end - at) < MAPS_HEADER_LENGTH) break;
        std::uintptr_t from = 0, mappingTo = 0;
        if (parseMapping(at, lineEnd != nullptr ? lineEnd : end, from, mappingTo)) {
          if (from <= address && address < mappingTo) {
            to = mappingTo;
            found = true;
            break;
          }
          lastTo = mappingTo;
        }
      }
      inLine = lineEnd == nullptr;
      at = lineEnd != nullptr ? lineEnd + 1 : end;
    }
    if (found || atEnd) break;
    filled = static_cast<std::size_t>(end - at);
    std::memmove(buffer, at, filled);
  }
  systemCalls.close.current(fd);
  return found;
}
#endif

}  // namespace

#ifdef __GLIBC__
StackBounds mainStackFromMaps() {
  const auto stackStart = reinterpret_cast<std::uintptr_t>(libcStackEnd);
  const long systemPageSize = ::sysconf(_SC_PAGESIZE);
  if (systemPageSize <= 0) return {};
  const auto pageSize = static_cast<std::uintptr_t>(systemPageSize);
  std::uintptr_t to = 0, lastTo = 0;
  struct rlimit limit {};
  if (!findMapping(stackStart, to, lastTo) || systemCalls.getrlimit.current(RLIMIT_STACK, &limit) != 0) return {};
  const std::uintptr_t high = (stackStart & ~(pageSize - 1)) + pageSize;
  // Unsigned, as the C library computes it: an unlimited or too small limit
  // wraps far beyond the mapping below, which then cuts it.
  std::uintptr_t size = (static_cast<std::uintptr_t>(limit.rlim_cur) - (to - high)) & ~(pageSize - 1);
  if (size > high - lastTo) size = high - lastTo;
  return {high - size, high};
}
#else
// Other C libraries keep no record of the stack's start to look for; they
// are asked.
StackBounds mainStackFromMaps() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return {};
  void* address = nullptr;
  std::size_t size = 0;
  StackBounds bounds;
  if (::pthread_attr_getstack(&attributes, &address, &size) == 0)
    bounds = {reinterpret_cast<std::uintptr_t>(address), reinterpret_cast<std::uintptr_t>(address) + size};
  ::pthread_attr_destroy(&attributes);
  return bounds;
}
#endif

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
