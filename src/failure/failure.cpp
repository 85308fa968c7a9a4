#include "failure/failure.h"

#include <algorithm>

namespace kelb {

namespace failure_kinds {
const FailureKind EXCEPTION{"EXCEPTION", nullptr};
const FailureKind EINOUTERROR{"EINOUTERROR", &EXCEPTION};
const FailureKind EACCESSVIOLATION{"EACCESSVIOLATION", &EXCEPTION};
const FailureKind EINVALIDCAST{"EINVALIDCAST", &EXCEPTION};
const FailureKind EABSTRACTERROR{"EABSTRACTERROR", &EXCEPTION};
const FailureKind EASSERTIONFAILED{"EASSERTIONFAILED", &EXCEPTION};
const FailureKind EINTERROR{"EINTERROR", &EXCEPTION};
const FailureKind EDIVBYZERO{"EDIVBYZERO", &EINTERROR};
const FailureKind ERANGEERROR{"ERANGEERROR", &EINTERROR};
const FailureKind EINTOVERFLOW{"EINTOVERFLOW", &EINTERROR};
const FailureKind EMATHERROR{"EMATHERROR", &EXCEPTION};
const FailureKind EINVALIDOP{"EINVALIDOP", &EMATHERROR};
const FailureKind EOVERFLOW{"EOVERFLOW", &EMATHERROR};
const FailureKind EHEAPMEMORYERROR{"EHEAPMEMORYERROR", &EXCEPTION};
const FailureKind EOUTOFMEMORY{"EOUTOFMEMORY", &EHEAPMEMORYERROR};
const FailureKind EINVALIDPOINTER{"EINVALIDPOINTER", &EHEAPMEMORYERROR};
}  // namespace failure_kinds

namespace {

using namespace failure_kinds;

struct KnownCode {
  std::uint16_t code;
  const FailureKind* kind;
  std::string_view message;
};

constexpr KnownCode knownCodes[] = {
    {1, &EOUTOFMEMORY, "Out of memory"},
    {2, &EINOUTERROR, "File not found"},
    {3, &EINOUTERROR, "Invalid filename"},
    {4, &EINOUTERROR, "Too many open files"},
    {5, &EINOUTERROR, "Access denied"},
    {6, &EINOUTERROR, "Invalid file handle"},
    {15, &EINOUTERROR, "Invalid drive specified"},
    {100, &EINOUTERROR, "Read past end of file"},
    {101, &EINOUTERROR, "Disk Full"},
    {102, &EINOUTERROR, "File not assigned"},
    {103, &EINOUTERROR, "File not open"},
    {104, &EINOUTERROR, "File not open for input"},
    {105, &EINOUTERROR, "File not open for output"},
    {106, &EINOUTERROR, "Invalid input"},
    {200, &EDIVBYZERO, "Division by zero"},
    {201, &ERANGEERROR, "Range check error"},
    {203, &EOUTOFMEMORY, "Out of memory"},
    {204, &EINVALIDPOINTER, "Invalid pointer operation"},
    {205, &EOVERFLOW, "Floating point overflow"},
    {206, &EOVERFLOW, "Floating point underflow"},
    {207, &EINVALIDOP, "Invalid floating point operation"},
    {211, &EABSTRACTERROR, "Abstract method called"},
    {215, &EINTOVERFLOW, "Arithmetic overflow"},
    {216, &EACCESSVIOLATION, "Access violation"},
    {219, &EINVALIDCAST, "Invalid type cast"},
    {227, &EASSERTIONFAILED, "Assertion failed"},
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
    failure.kind = &EXCEPTION;
    setUnknownCodeMessage(failure.message, code);
  } else {
    failure.kind = known->kind;
    setMessage(failure.message, known->message);
  }
  return failure;
}

}  // namespace kelb
