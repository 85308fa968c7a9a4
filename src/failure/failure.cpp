/*
 * Turns a numeric run-time error code into a failure with a kind and a message. The kinds form a
 * tree linked by parent pointers, and knownCodes gives each listed code its kind and text; any
 * other code gets the root kind and a message built from its digits. Texts go into the failure's
 * own fixed buffer, so building one allocates no memory. The address and frame stay null here and
 * are filled in by raiseFailure.
 */
#include "failure/failure.h"

#include <algorithm>

#include "failure/run_error_code.h"

namespace kelb {

namespace failure_kinds {
// The only kind without a parent, so following the parents from any kind ends here: EDIVBYZERO
// leads to EINTERROR, then to EXCEPTION.
const FailureKind KIND_EXCEPTION{"EXCEPTION", nullptr};
const FailureKind KIND_EINOUTERROR{"EINOUTERROR", &KIND_EXCEPTION};
const FailureKind KIND_EACCESSVIOLATION{"EACCESSVIOLATION", &KIND_EXCEPTION};
const FailureKind KIND_EINVALIDCAST{"EINVALIDCAST", &KIND_EXCEPTION};
const FailureKind KIND_EABSTRACTERROR{"EABSTRACTERROR", &KIND_EXCEPTION};
const FailureKind KIND_EASSERTIONFAILED{"EASSERTIONFAILED", &KIND_EXCEPTION};
const FailureKind KIND_EINTERROR{"EINTERROR", &KIND_EXCEPTION};
const FailureKind KIND_EDIVBYZERO{"EDIVBYZERO", &KIND_EINTERROR};
const FailureKind KIND_ERANGEERROR{"ERANGEERROR", &KIND_EINTERROR};
const FailureKind KIND_EINTOVERFLOW{"EINTOVERFLOW", &KIND_EINTERROR};
const FailureKind KIND_EMATHERROR{"EMATHERROR", &KIND_EXCEPTION};
const FailureKind KIND_EINVALIDOP{"EINVALIDOP", &KIND_EMATHERROR};
const FailureKind KIND_EOVERFLOW{"EOVERFLOW", &KIND_EMATHERROR};
const FailureKind KIND_EHEAPMEMORYERROR{"EHEAPMEMORYERROR", &KIND_EXCEPTION};
const FailureKind KIND_EOUTOFMEMORY{"EOUTOFMEMORY", &KIND_EHEAPMEMORYERROR};
const FailureKind KIND_EINVALIDPOINTER{"EINVALIDPOINTER", &KIND_EHEAPMEMORYERROR};
}  // namespace failure_kinds

namespace {

using namespace failure_kinds;

// One row per code: the search stops at the first match, so a second row for the same code would
// never be used. Different codes may share a kind and even a text, as OUT_OF_MEMORY and
// HEAP_OVERFLOW do.
struct KnownCode {
  std::uint16_t code;
  const FailureKind* kind;
  std::string_view message;
};

// clang-format off
constexpr KnownCode knownCodes[] = {
    {run_error::OUT_OF_MEMORY,           &KIND_EOUTOFMEMORY,     "Out of memory"},
    {run_error::FILE_NOT_FOUND,          &KIND_EINOUTERROR,      "File not found"},
    {run_error::INVALID_FILENAME,        &KIND_EINOUTERROR,      "Invalid filename"},
    {run_error::TOO_MANY_OPEN_FILES,     &KIND_EINOUTERROR,      "Too many open files"},
    {run_error::ACCESS_DENIED,           &KIND_EINOUTERROR,      "Access denied"},
    {run_error::INVALID_FILE_HANDLE,     &KIND_EINOUTERROR,      "Invalid file handle"},
    {run_error::INVALID_DRIVE,           &KIND_EINOUTERROR,      "Invalid drive specified"},
    {run_error::READ_PAST_END,           &KIND_EINOUTERROR,      "Read past end of file"},
    {run_error::DISK_FULL,               &KIND_EINOUTERROR,      "Disk Full"},
    {run_error::FILE_NOT_ASSIGNED,       &KIND_EINOUTERROR,      "File not assigned"},
    {run_error::FILE_NOT_OPEN,           &KIND_EINOUTERROR,      "File not open"},
    {run_error::NOT_OPEN_FOR_INPUT,      &KIND_EINOUTERROR,      "File not open for input"},
    {run_error::NOT_OPEN_FOR_OUTPUT,     &KIND_EINOUTERROR,      "File not open for output"},
    {run_error::INVALID_INPUT,           &KIND_EINOUTERROR,      "Invalid input"},
    {run_error::DIVISION_BY_ZERO,        &KIND_EDIVBYZERO,       "Division by zero"},
    {run_error::RANGE_CHECK,             &KIND_ERANGEERROR,      "Range check error"},
    {run_error::HEAP_OVERFLOW,           &KIND_EOUTOFMEMORY,     "Out of memory"},
    {run_error::INVALID_POINTER,         &KIND_EINVALIDPOINTER,  "Invalid pointer operation"},
    {run_error::FLOAT_OVERFLOW,          &KIND_EOVERFLOW,        "Floating point overflow"},
    {run_error::FLOAT_UNDERFLOW,         &KIND_EOVERFLOW,        "Floating point underflow"},
    {run_error::INVALID_FLOAT_OPERATION, &KIND_EINVALIDOP,       "Invalid floating point operation"},
    {run_error::ABSTRACT_METHOD,         &KIND_EABSTRACTERROR,   "Abstract method called"},
    {run_error::ARITHMETIC_OVERFLOW,     &KIND_EINTOVERFLOW,     "Arithmetic overflow"},
    {run_error::ACCESS_VIOLATION,        &KIND_EACCESSVIOLATION, "Access violation"},
    {run_error::INVALID_CAST,            &KIND_EINVALIDCAST,     "Invalid type cast"},
    {run_error::ASSERTION_FAILED,        &KIND_EASSERTIONFAILED, "Assertion failed"},
};
// clang-format on

void setMessage(FailureMessage& message, std::string_view text) {
  // A text longer than the buffer loses its end. No terminating zero is added, and a text of
  // exactly 40 bytes leaves no room for one, so length alone marks the end.
  message.length = std::min(text.size(), sizeof message.bytes);
  std::copy_n(text.data(), message.length, message.bytes);
}

constexpr std::string_view UNKNOWN_CODE_PREFIX = "Unknown Run-Time error : ";
// A 16-bit code has at most five digits (65535), so the longest message takes 25 + 5 = 30 of the
// 40 bytes. The digits are appended without a bounds check, so this assertion is what stops a
// longer prefix from overrunning the buffer.
static_assert(UNKNOWN_CODE_PREFIX.size() + 5 <= MAX_MESSAGE_LENGTH);

// "Unknown Run-Time error : " and the code, zero-padded to three digits and
// never cut.
void setUnknownCodeMessage(FailureMessage& message, std::uint16_t code) {
  // Sets length to the end of the prefix, which is where the zeros and digits below are appended.
  setMessage(message, UNKNOWN_CODE_PREFIX);
  char digits[5];
  std::size_t count = 0;
  // The digits come out lowest first: 42 gives '2', then '4'. Testing after the body lets code 0
  // still produce one digit.
  do {
    digits[count++] = static_cast<char>('0' + code % 10);
    code = static_cast<std::uint16_t>(code / 10);
  } while (code != 0);
  // Padding goes in before the digits, which are then copied in reverse: 42 has two digits, so one
  // zero is added and the result is "042"; 1234 gets no padding.
  for (std::size_t pad = count; pad < 3; ++pad) message.bytes[message.length++] = '0';
  while (count > 0) message.bytes[message.length++] = digits[--count];
}

}  // namespace

Failure failureFromCode(std::uint16_t code) {
  Failure failure;
  const auto* known = std::find_if(std::begin(knownCodes), std::end(knownCodes),
                                   [code](const KnownCode& row) { return row.code == code; });
  // The end of the table means that no row matched, and it must not be dereferenced.
  if (known == std::end(knownCodes)) {
    failure.kind = &KIND_EXCEPTION;
    setUnknownCodeMessage(failure.message, code);
  } else {
    // The kind is shared and only pointed to, while the text is copied into the failure.
    failure.kind = known->kind;
    setMessage(failure.message, known->message);
  }
  return failure;
}

}  // namespace kelb
