// The kernel32 file calls the text channel needs: kernel32's own on Windows,
// over POSIX descriptors elsewhere. Every call is synchronous; a failed call
// leaves its Windows error number (platform/windows_errors.h) for
// GetLastError.
#pragma once

#include "platform/windows_types.h"

namespace kelb::platform {

// The arguments and answers of the calls, each with the value of its Windows
// namesake (named in the comment).
namespace file_access {
inline constexpr DWORD READ = 0x80000000u;   // GENERIC_READ
inline constexpr DWORD WRITE = 0x40000000u;  // GENERIC_WRITE
}  // namespace file_access

namespace file_disposition {
inline constexpr DWORD CREATE_OR_TRUNCATE = 2;  // CREATE_ALWAYS
inline constexpr DWORD EXISTING_ONLY = 3;       // OPEN_EXISTING
}  // namespace file_disposition

namespace file_attribute {
inline constexpr DWORD NORMAL = 0x80;  // FILE_ATTRIBUTE_NORMAL
}  // namespace file_attribute

namespace std_handle {
inline constexpr DWORD INPUT = static_cast<DWORD>(-10);         // STD_INPUT_HANDLE
inline constexpr DWORD OUTPUT = static_cast<DWORD>(-11);        // STD_OUTPUT_HANDLE
inline constexpr DWORD ERROR_OUTPUT = static_cast<DWORD>(-12);  // STD_ERROR_HANDLE
}  // namespace std_handle

namespace file_type {
inline constexpr DWORD UNKNOWN = 0;    // FILE_TYPE_UNKNOWN
inline constexpr DWORD DISK = 1;       // FILE_TYPE_DISK
inline constexpr DWORD CHARACTER = 2;  // FILE_TYPE_CHAR
inline constexpr DWORD PIPE = 3;       // FILE_TYPE_PIPE
}  // namespace file_type

// A name uses '\' as its separator. Over POSIX, share mode 0 means an
// exclusive lock for as long as a regular file is open, and
// CREATE_OR_TRUNCATE takes that lock before it truncates.
Handle CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, bool inheritHandle,
                   DWORD creationDisposition, DWORD flagsAndAttributes);

bool ReadFile(Handle handle, void* buffer, DWORD bytesToRead, DWORD* bytesRead);
bool WriteFile(Handle handle, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten);
bool CloseHandle(Handle handle);
DWORD GetFileType(Handle handle);
Handle GetStdHandle(DWORD stdHandle);
DWORD GetLastError();

}  // namespace kelb::platform
