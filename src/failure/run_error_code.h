// The run-time error codes the failure layer raises itself, beside the
// table that gives every code its kind and message (failure.cpp). They
// continue the numbering of the I/O codes, which textio sets and so owns
// (textio/io_result.h); both share the namespace run_error.
#pragma once

#include <cstdint>

#include "textio/io_result.h"

namespace kelb::run_error {

enum Code : std::uint16_t {
  OUT_OF_MEMORY = 1,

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
