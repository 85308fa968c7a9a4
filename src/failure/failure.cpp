#include "failure/failure.h"

#include <algorithm>

namespace kelb {

namespace failure_kinds {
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

struct KnownCode {
  std::uint16_t code;
  const FailureKind* kind;
  std::string_view message;
};

constexpr KnownCode knownCodes[] = {
    {1, &KIND_EOUTOFMEMORY, "Out of memory"},
    {2, &KIND_EINOUTERROR, "File not found"},
    {3, &KIND_EINOUTERROR, "Invalid filename"},
    {4, &KIND_EINOUTERROR, "Too many open files"},
    {5, &KIND_EINOUTERROR, "Access denied"},
    {6, &KIND_EINOUTERROR, "Invalid file handle"},
    {15, &KIND_EINOUTERROR, "Invalid drive specified"},
    {100, &KIND_EINOUTERROR, "Read past end of file"},
    {101, &KIND_EINOUTERROR, "Disk Full"},
    {102, &KIND_EINOUTERROR, "File not assigned"},
    {103, &KIND_EINOUTERROR, "File not open"},
    {104, &KIND_EINOUTERROR, "File not open for input"},
    {105, &KIND_EINOUTERROR, "File not open for output"},
    {106, &KIND_EINOUTERROR, "Invalid input"},
    {200, &KIND_EDIVBYZERO, "Division by zero"},
    {201, &KIND_ERANGEERROR, "Range check error"},
    {203, &KIND_EOUTOFMEMORY, "Out of memory"},
    {204, &KIND_EINVALIDPOINTER, "Invalid pointer operation"},
    {205, &KIND_EOVERFLOW, "Floating point overflow"},
    {206, &KIND_EOVERFLOW, "Floating point underflow"},
    {207, &KIND_EINVALIDOP, "Invalid floating point operation"},
    {211, &KIND_EABSTRACTERROR, "Abstract method called"},
    {215, &KIND_EINTOVERFLOW, "Arithmetic overflow"},
    {216, &KIND_EACCESSVIOLATION, "Access violation"},
    {219, &KIND_EINVALIDCAST, "Invalid type cast"},
    {227, &KIND_EASSERTIONFAILED, "Assertion failed"},
};

void setMessage(FailureMessage& message, std::string_view text) {
  message.length = std::min(text.size(), sizeof message.bytes);
  std::copy_n(text.data(), message.length, message.bytes);
}

// "Unknown Run-Time error : " and the code, zero-padded to three digits and
// never cut.
void setUnknownCodeMessage(FailureMessage& message, std::uint16_t code) {
  setMessage(message, "Unknown Run-Time error : ");
  char digits[5];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + code % 10);
    code = static_cast<std::uint16_t>(code / 10);
  } while (code != 0);
  for (std::size_t pad = count; pad < 3; ++pad) message.bytes[message.length++] = '0';
  while (count > 0) message.bytes[message.length++] = digits[--count];
}

}  // namespace

bool derivesFrom(const FailureKind& kind, const FailureKind& ancestor) {
  for (const FailureKind* at = &kind; at != nullptr; at = at->parent)
    if (at == &ancestor) return true;
  return false;
}

Failure failureFromCode(std::uint16_t code) {
  Failure failure;
  const auto* known = std::find_if(std::begin(knownCodes), std::end(knownCodes),
                                   [code](const KnownCode& row) { return row.code == code; });
  if (known == std::end(knownCodes)) {
    failure.kind = &KIND_EXCEPTION;
    setUnknownCodeMessage(failure.message, code);
  } else {
    failure.kind = known->kind;
    setMessage(failure.message, known->message);
  }
  return failure;
}

}  // namespace kelb
