// readInteger and skipLine over arbitrary bytes, delivered once in reads of
// arbitrary sizes and once as a plain file, and read a third time by the
// reference model: every operation must give the same value, the same code
// and leave the same position in all three, and refill the buffer where the
// model says, each refill asking for the whole buffer. The pieces put the end
// of a fill anywhere: inside a token, right after it, between CR and LF.
//
// Input layout: byte 0 gives the number n of read sizes (0 to 7), the next n
// bytes the sizes (each taken as 1 to 256), the next two bytes a 16-bit
// pattern of operations (bit k set: the k-th operation, cyclically, is
// skipLine), and the rest is the data.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/posix/system_calls.h"
#include "reference_model.h"
#include "textio/integer_reader.h"
#include "textio/io_result.h"
#include "textio/text_channel.h"

namespace {

using kelb::platform::systemCalls;

struct Pieces {
  std::string_view data;
  std::size_t delivered = 0;
  std::vector<std::size_t> sizes;
  std::size_t nextSize = 0;
} pieces;

// Stands in for the read system call on a character device, where every
// refill is one read of whatever that read returns.
// The refills so far: the read calls that start filling the buffer.
std::size_t refills = 0;

// Every refill asks for the whole buffer.
void countRefill(std::size_t bytesToRead) {
  if (bytesToRead != kelb::CHANNEL_BUFFER_SIZE) {
    std::fprintf(stderr, "a refill asked for %zu bytes\n", bytesToRead);
    std::abort();
  }
  ++refills;
}

ssize_t readInPieces(int, void* buffer, std::size_t bytesToRead) {
  countRefill(bytesToRead);
  std::size_t n = pieces.sizes[pieces.nextSize++ % pieces.sizes.size()];
  if (n > bytesToRead) n = bytesToRead;
  if (n > pieces.data.size() - pieces.delivered) n = pieces.data.size() - pieces.delivered;
  std::memcpy(buffer, pieces.data.data() + pieces.delivered, n);
  pieces.delivered += n;
  return static_cast<ssize_t>(n);
}

// The real read, counting what it delivers. A refill reads a file until the
// buffer is full or the file ends; its first read starts at the buffer's start.
std::size_t readFromFile = 0;
const unsigned char* channelBuffer = nullptr;

ssize_t readCounting(int fd, void* buffer, std::size_t bytesToRead) {
  if (buffer == channelBuffer) countRefill(bytesToRead);
  const ssize_t count = systemCalls.read.original(fd, buffer, bytesToRead);
  if (count > 0) readFromFile += static_cast<std::size_t>(count);
  return count;
}

struct Step {
  std::int32_t value;
  std::uint16_t code;
  std::size_t position;
  std::size_t refills;  // so far
  bool operator==(const Step&) const = default;
};

// Descriptors that stay open for the whole fuzzing run: a character device
// for the pieces and a memory file for the data in one piece.
int charDevice = -1;
int plainFile = -1;

void openOn(kelb::TextChannel& channel, int fd) {
  kelb::assignName(channel, "in");
  channel.handle = fd;
  channel.mode = kelb::ChannelMode::Input;
}

// Runs the operations and returns value, code and bytes consumed after each.
// A code is recorded and cleared, as the driver's check would, so the
// operations go on over the rest of the data.
template <typename Delivered>
std::vector<Step> runOperations(kelb::TextChannel& channel, unsigned pattern, std::size_t count, Delivered delivered) {
  std::vector<Step> steps;
  refills = 0;
  for (std::size_t k = 0; k < count; ++k) {
    std::int32_t value = 0;
    if (pattern & (1u << (k % 16)))
      kelb::skipLine(channel);
    else
      value = kelb::readInteger(channel);
    const std::size_t position = delivered() - static_cast<std::size_t>(channel.bufferEnd - channel.bufferPos);
    steps.push_back({value, kelb::ioResult(), position, refills});
    kelb::clearIoResult();
  }
  return steps;
}

[[noreturn]] void mismatch(const char* what, std::size_t k, const Step& a, const Step& b) {
  std::fprintf(stderr, "%s differ at operation %zu: value %d/%d, code %u/%u, position %zu/%zu, refills %zu/%zu\n", what,
               k, a.value, b.value, a.code, b.code, a.position, b.position, a.refills, b.refills);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  charDevice = ::open("/dev/null", O_RDONLY);
  plainFile = ::memfd_create("kelb-fuzz-input", 0);
  if (charDevice < 0 || plainFile < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t sizeCount = data[0] % 8;
  if (size < 3 + sizeCount) return 0;
  pieces = {};
  for (std::size_t i = 0; i < sizeCount; ++i) pieces.sizes.push_back(std::size_t{data[1 + i]} + 1);
  if (pieces.sizes.empty()) pieces.sizes.push_back(1);
  const unsigned pattern = data[1 + sizeCount] | unsigned{data[2 + sizeCount]} << 8;
  pieces.data = std::string_view(reinterpret_cast<const char*>(data) + 3 + sizeCount, size - 3 - sizeCount);
  // Every operation consumes a byte while any is left, so this many reach
  // the end of the data and try once more.
  const std::size_t operations = pieces.data.size() + 2;

  kelb::TextChannel inPieces;
  openOn(inPieces, charDevice);
  systemCalls.read.current = readInPieces;
  const std::vector<Step> a = runOperations(inPieces, pattern, operations, [] { return pieces.delivered; });

  if (::ftruncate(plainFile, 0) != 0 ||
      ::pwrite(plainFile, pieces.data.data(), pieces.data.size(), 0) != static_cast<ssize_t>(pieces.data.size()) ||
      ::lseek(plainFile, 0, SEEK_SET) != 0)
    std::abort();
  kelb::TextChannel inOnePiece;
  openOn(inOnePiece, plainFile);
  channelBuffer = inOnePiece.buffer;
  readFromFile = 0;
  systemCalls.read.current = readCounting;
  const std::vector<Step> b = runOperations(inOnePiece, pattern, operations, [] { return readFromFile; });
  systemCalls.read.current = systemCalls.read.original;

  // The model, once with the fills of the pieces and once with those of a
  // plain file.
  const auto modelSteps = [&](std::vector<std::size_t> fillSizes) {
    kelb::fuzz::ReferenceFills fills{std::move(fillSizes)};
    kelb::fuzz::ReferenceInput reference{pieces.data};
    reference.fills = &fills;
    std::vector<Step> steps;
    for (std::size_t k = 0; k < operations; ++k) {
      std::int32_t value = 0;
      if (pattern & (1u << (k % 16)))
        reference.skipLine();
      else
        value = reference.readInteger();
      steps.push_back({value, reference.code, reference.position, fills.refills});
      reference.code = 0;
    }
    return steps;
  };
  const std::vector<Step> c = modelSteps(pieces.sizes);
  const std::vector<Step> d = modelSteps({kelb::CHANNEL_BUFFER_SIZE});

  const auto outcome = [](const Step& step) { return Step{step.value, step.code, step.position, 0}; };
  for (std::size_t k = 0; k < operations; ++k) {
    if (!(outcome(a[k]) == outcome(b[k]))) mismatch("reads in pieces and in one piece", k, a[k], b[k]);
    if (!(a[k] == c[k])) mismatch("product and reference, in pieces", k, a[k], c[k]);
    if (!(b[k] == d[k])) mismatch("product and reference, in one piece", k, b[k], d[k]);
  }
  return 0;
}
