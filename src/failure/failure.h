// Failures: a named kind from one family under "EXCEPTION" with a message,
// the code address where it was detected and the frame to walk from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failure/code_location.h"

namespace kelb {

struct FailureKind {
  std::string_view name;
  const FailureKind* parent;
};

namespace failure_kinds {
extern const FailureKind EXCEPTION;
extern const FailureKind EINOUTERROR;
extern const FailureKind EACCESSVIOLATION;
extern const FailureKind EINVALIDCAST;
extern const FailureKind EABSTRACTERROR;
extern const FailureKind EASSERTIONFAILED;
extern const FailureKind EINTERROR;
extern const FailureKind EDIVBYZERO;
extern const FailureKind ERANGEERROR;
extern const FailureKind EINTOVERFLOW;
extern const FailureKind EMATHERROR;
extern const FailureKind EINVALIDOP;
extern const FailureKind EOVERFLOW;
extern const FailureKind EHEAPMEMORYERROR;
extern const FailureKind EOUTOFMEMORY;
extern const FailureKind EINVALIDPOINTER;
}  // namespace failure_kinds

bool derivesFrom(const FailureKind& kind, const FailureKind& ancestor);

struct FailureMessage {
  char bytes[40] = {};
  std::size_t length = 0;
  std::string_view view() const { return {bytes, length}; }
};

struct Failure {
  const FailureKind* kind = &failure_kinds::EXCEPTION;
  FailureMessage message;
  CodeAddress failureAddress = nullptr;
  const Frame* failureFrame = nullptr;
};

// Kind and message for a run-time error code; codes without a row of their
// own become "EXCEPTION" with the code in at least three digits.
Failure failureFromCode(std::uint16_t code);

}  // namespace kelb
