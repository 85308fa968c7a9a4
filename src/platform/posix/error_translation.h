// POSIX errno values turned into the Windows error numbers that callers of the
// layer expect from GetLastError.
#pragma once

#include "platform/windows_types.h"

namespace kelb::platform {

// The same errno can mean different things per call: EIO is a read fault on a
// read and a write fault on a write.
enum class OsCall { Open, Read, Write, Other };

DWORD windowsErrorFromErrno(int error, OsCall call);

}  // namespace kelb::platform
