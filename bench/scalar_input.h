// kelb.in read line by line with the C library, as the straightforward port
// reads it: each line's leading numbers, the rest of the line skipped.
#pragma once

#include <cstdio>

namespace kelb::bench {

// Skips to the start of the next line (or to the end of the file).
inline void skipRestOfLine(std::FILE* file) {
  int c;
  while ((c = std::fgetc(file)) != '\n' && c != EOF) {
  }
}

}  // namespace kelb::bench
