// The input grammar: integers separated by TAB, LF, CR and SPACE, and lines
// ended by LF, CR LF or a lone CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/text_channel.h"

namespace kelb {

inline constexpr std::size_t MAX_TOKEN_LENGTH = 255;

struct ParsedInteger {
  std::int32_t value = 0;
  bool ok = false;
};

// The token grammar on its own, which readInteger applies to each token:
// decimal, or "$" hex, "%" binary, "&" octal after an optional sign; prefixed
// numbers may use all 32 bits, and the pattern decides the sign.
ParsedInteger parseIntegerToken(std::string_view token);

// The next token as an integer. Returns 0 when a code is pending or recorded,
// and also, without a code, when only separators were left.
std::int32_t readInteger(TextChannel& channel);

// Discards the rest of the current line with its line end.
void skipLine(TextChannel& channel);

}  // namespace kelb
