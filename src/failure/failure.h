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

// Names beginning with E and a capital letter belong to <cerrno> ("EOVERFLOW"
// is one of its macros), so the kinds carry a prefix.
namespace failure_kinds {
extern const FailureKind KIND_EXCEPTION;
extern const FailureKind KIND_EINOUTERROR;
extern const FailureKind KIND_EACCESSVIOLATION;
extern const FailureKind KIND_EINVALIDCAST;
extern const FailureKind KIND_EABSTRACTERROR;
extern const FailureKind KIND_EASSERTIONFAILED;
extern const FailureKind KIND_EINTERROR;
extern const FailureKind KIND_EDIVBYZERO;
extern const FailureKind KIND_ERANGEERROR;
extern const FailureKind KIND_EINTOVERFLOW;
extern const FailureKind KIND_EMATHERROR;
extern const FailureKind KIND_EINVALIDOP;
extern const FailureKind KIND_EOVERFLOW;
extern const FailureKind KIND_EHEAPMEMORYERROR;
extern const FailureKind KIND_EOUTOFMEMORY;
extern const FailureKind KIND_EINVALIDPOINTER;
}  // namespace failure_kinds

// Room for every message of the table and for the unknown-code message with
// all five digits of a code; a longer text is cut.
inline constexpr std::size_t MAX_MESSAGE_LENGTH = 40;

struct FailureMessage {
  char bytes[MAX_MESSAGE_LENGTH] = {};
  std::size_t length = 0;
  std::string_view view() const { return {bytes, length}; }
};

struct Failure {
  const FailureKind* kind = &failure_kinds::KIND_EXCEPTION;
  FailureMessage message;
  CodeAddress failureAddress = nullptr;
  const Frame* failureFrame = nullptr;
};

// Kind and message for a run-time error code; codes without a row of their
// own become "EXCEPTION" with the code in at least three digits.
Failure failureFromCode(std::uint16_t code);

}  // namespace kelb
