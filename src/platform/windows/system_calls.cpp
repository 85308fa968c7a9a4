#include "platform/windows/system_calls.h"

#include <windows.h>

namespace kelb::platform {
namespace {

// kernel32's own functions use another calling convention than a table
// entry, and DWORD there is another type of the same width.
NativeHandle createFile(const char* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                        DWORD creationDisposition, DWORD flagsAndAttributes, NativeHandle templateFile) {
  return ::CreateFileA(fileName, desiredAccess, shareMode, static_cast<SECURITY_ATTRIBUTES*>(securityAttributes),
                       creationDisposition, flagsAndAttributes, templateFile);
}

NativeBool readFile(NativeHandle file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
  ::DWORD count = 0;
  const BOOL done = ::ReadFile(file, buffer, bytesToRead, &count, static_cast<OVERLAPPED*>(overlapped));
  *bytesRead = count;
  return done;
}

NativeBool writeFile(NativeHandle file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped) {
  ::DWORD count = 0;
  const BOOL done = ::WriteFile(file, buffer, bytesToWrite, &count, static_cast<OVERLAPPED*>(overlapped));
  *bytesWritten = count;
  return done;
}

NativeBool closeHandle(NativeHandle object) { return ::CloseHandle(object); }

DWORD getFileType(NativeHandle file) { return ::GetFileType(file); }

NativeHandle getStdHandle(DWORD stdHandle) { return ::GetStdHandle(stdHandle); }

DWORD getLastError() { return ::GetLastError(); }

}  // namespace

// clang-format off
SystemCalls systemCalls = {
    {"CreateFileA", createFile, createFile},
    {"ReadFile", readFile, readFile},
    {"WriteFile", writeFile, writeFile},
    {"CloseHandle", closeHandle, closeHandle},
    {"GetFileType", getFileType, getFileType},
    {"GetStdHandle", getStdHandle, getStdHandle},
    {"GetLastError", getLastError, getLastError},
};
// clang-format on

}  // namespace kelb::platform
