// The pending I/O result: the code that a failed channel operation leaves for
// the next check, 0 while none is pending, and the OS error being turned into
// such a code. Channel operations do nothing while a code is pending, so the
// first failure of a statement reaches its check unchanged.
#pragma once

#include <cstdint>

namespace kelb {

// The codes an I/O result takes, a part of the run-time error codes: the
// failure layer adds the ones it raises itself (failure/run_error_code.h),
// and its table gives every code its kind and message. These live here
// because the channel operations set them, and textio never includes the
// failure layer.
namespace run_error {

enum IoCode : std::uint16_t {
  // Below 100: the operating system's own error number, passed through; these
  // are the ones the failure table has a message for.
  FILE_NOT_FOUND = 2,
  INVALID_FILENAME = 3,
  TOO_MANY_OPEN_FILES = 4,
  ACCESS_DENIED = 5,
  INVALID_FILE_HANDLE = 6,
  INVALID_DRIVE = 15,

  // Set by the channel operations themselves.
  READ_PAST_END = 100,
  DISK_FULL = 101,
  FILE_NOT_ASSIGNED = 102,
  FILE_NOT_OPEN = 103,
  NOT_OPEN_FOR_INPUT = 104,
  NOT_OPEN_FOR_OUTPUT = 105,
  INVALID_INPUT = 106,

  // The device errors, write-protected medium to general failure, moved up
  // by the same distance: 150 to 162.
  WRITE_PROTECTED = 150,
  GENERAL_FAILURE = 162,
};

}  // namespace run_error

// The pending code and the OS error, defined in io_result.cpp. Every channel
// operation and every check reads the code, most of them once per input
// line: the two accessors below read it inline. Nothing else in the product
// touches either.
namespace io_result_state {
extern std::uint16_t pendingCode;
extern std::uint32_t osError;
}  // namespace io_result_state

inline std::uint16_t ioResult() { return io_result_state::pendingCode; }
void setIoResult(std::uint16_t code);

// Returns the pending code and clears it: what a check does.
inline std::uint16_t takeIoResult() {
  const std::uint16_t code = io_result_state::pendingCode;
  io_result_state::pendingCode = 0;
  return code;
}
void clearIoResult();

void setLastOsError(std::uint32_t error);

// Turns lastOsError into ioResult and clears lastOsError.
void mapOsError();

}  // namespace kelb
