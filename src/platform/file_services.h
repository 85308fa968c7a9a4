// The kernel32 file calls the text channel needs: kernel32's own on Windows,
// over POSIX descriptors elsewhere. Every call is synchronous; a failed call
// leaves its Windows error number for GetLastError.
#pragma once

#include "platform/windows_types.h"

namespace kelb::platform {

// A name uses '\' as its separator. Over POSIX, share mode 0 means an
// exclusive lock for as long as a regular file is open, and CREATE_ALWAYS
// takes that lock before it truncates.
Handle CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                   bool inheritHandle, DWORD creationDisposition, DWORD flagsAndAttributes);

bool ReadFile(Handle handle, void* buffer, DWORD bytesToRead, DWORD* bytesRead);
bool WriteFile(Handle handle, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten);
bool CloseHandle(Handle handle);
DWORD GetFileType(Handle handle);
Handle GetStdHandle(DWORD stdHandle);
DWORD GetLastError();

}  // namespace kelb::platform
