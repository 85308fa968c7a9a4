// The input grammar: integers separated by TAB, LF, CR and SPACE, and lines
// ended by LF, CR LF or a lone CR.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/text_channel.h"

namespace kelb {

inline constexpr std::size_t MAX_TOKEN_LENGTH = 255;

// The next token as an integer. Returns 0 when a code is pending or recorded,
// and also, without a code, when only separators were left.
std::int32_t readInteger(TextChannel& channel);

// Discards the rest of the current line with its line end.
void skipLine(TextChannel& channel);

}  // namespace kelb
