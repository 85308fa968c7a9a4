// The run-time error codes: what a channel operation leaves pending for the
// next check, what runError raises and what the failure table names. textio
// is the lowest layer that sets them, so they live here and failure builds
// on them.
#pragma once

#include <cstdint>

namespace kelb::run_error {

enum Code : std::uint16_t {
  // Below 100: the operating system's own error number, passed through; these
  // are the ones the failure table has a message for.
  OUT_OF_MEMORY = 1,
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

  DIVISION_BY_ZERO = 200,
  RANGE_CHECK = 201,
  STACK_OVERFLOW = 202,
  HEAP_OVERFLOW = 203,
  INVALID_POINTER = 204,
  FLOAT_OVERFLOW = 205,
  FLOAT_UNDERFLOW = 206,
  INVALID_FLOAT_OPERATION = 207,
  ABSTRACT_METHOD = 211,
  ARITHMETIC_OVERFLOW = 215,
  ACCESS_VIOLATION = 216,
  // Any other fault the filter takes: no row of the failure table names it.
  OTHER_FAULT = 217,
  INVALID_CAST = 219,
  ASSERTION_FAILED = 227,
};

}  // namespace kelb::run_error
