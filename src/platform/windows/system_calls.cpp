/*
 * Fills the systemCalls table with wrappers that pass their arguments on to kernel32. An entry
 * starts with the same wrapper as its current function and as its default, so the default survives
 * a replacement and can be put back. The initializers are positional and must keep the order of
 * the members of SystemCalls.
 */
#include "platform/windows/system_calls.h"

#include <windows.h>

namespace kelb::platform {
namespace {

// kernel32's own functions use another calling convention than a table
// entry, and DWORD there is another type of the same width. Each wrapper is
// named after its entry.
NativeHandle callCreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                             DWORD creationDisposition, DWORD flagsAndAttributes, NativeHandle templateFile) {
  // The attributes arrive as void* and are cast unchecked: they must be null or point to a
  // SECURITY_ATTRIBUTES.
  return ::CreateFileA(fileName, desiredAccess, shareMode, static_cast<SECURITY_ATTRIBUTES*>(securityAttributes),
                       creationDisposition, flagsAndAttributes, templateFile);
}

// kernel32's DWORD is an unsigned long, so its count cannot be written through bytesRead directly.
// A local takes it and is copied out on failure too; bytesRead must not be null.
NativeBool callReadFile(NativeHandle file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
  ::DWORD count = 0;
  const BOOL done = ::ReadFile(file, buffer, bytesToRead, &count, static_cast<OVERLAPPED*>(overlapped));
  *bytesRead = count;
  return done;
}

NativeBool callWriteFile(NativeHandle file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
                         void* overlapped) {
  ::DWORD count = 0;
  const BOOL done = ::WriteFile(file, buffer, bytesToWrite, &count, static_cast<OVERLAPPED*>(overlapped));
  *bytesWritten = count;
  return done;
}

NativeBool callCloseHandle(NativeHandle object) { return ::CloseHandle(object); }

DWORD callGetFileType(NativeHandle file) { return ::GetFileType(file); }

NativeHandle callGetStdHandle(DWORD stdHandle) { return ::GetStdHandle(stdHandle); }

// The read and write wrappers call nothing in kernel32 after the transfer itself, so the error
// number found here is still the one it left.
DWORD callGetLastError() { return ::GetLastError(); }

}  // namespace

// clang-format off
SystemCalls systemCalls = {
    {"CreateFileA", callCreateFileA, callCreateFileA},
    {"ReadFile", callReadFile, callReadFile},
    {"WriteFile", callWriteFile, callWriteFile},
    {"CloseHandle", callCloseHandle, callCloseHandle},
    {"GetFileType", callGetFileType, callGetFileType},
    {"GetStdHandle", callGetStdHandle, callGetStdHandle},
    {"GetLastError", callGetLastError, callGetLastError},
};
// clang-format on

}  // namespace kelb::platform
