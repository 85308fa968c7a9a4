// The pending I/O result: the code that a failed channel operation leaves for
// the next check, 0 while none is pending, and the OS error being turned into
// such a code. Channel operations do nothing while a code is pending, so the
// first failure of a statement reaches its check unchanged.
#pragma once

#include <cstdint>

namespace kelb {

std::uint16_t ioResult();
void setIoResult(std::uint16_t code);

// Returns the pending code and clears it: what a check does.
std::uint16_t takeIoResult();
void clearIoResult();

std::uint32_t lastOsError();
void setLastOsError(std::uint32_t error);

// Turns lastOsError into ioResult and clears lastOsError.
void mapOsError();

}  // namespace kelb
