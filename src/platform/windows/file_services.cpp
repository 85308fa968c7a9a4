#include "platform/file_services.h"

#include <windows.h>

namespace kelb::platform {
namespace {

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Share mode 0 and the read-only attribute are Windows' own: nothing to add.
Handle CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                   bool inheritHandle, DWORD creationDisposition, DWORD flagsAndAttributes) {
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = nullptr;
  security.bInheritHandle = inheritHandle ? TRUE : FALSE;
  const HANDLE handle = ::CreateFileA(fileName, desiredAccess, shareMode, &security, creationDisposition,
                                      flagsAndAttributes, nullptr);
  return reinterpret_cast<Handle>(handle);
}

bool ReadFile(Handle handle, void* buffer, DWORD bytesToRead, DWORD* bytesRead) {
  ::DWORD count = 0;
  const BOOL done = ::ReadFile(native(handle), buffer, bytesToRead, &count, nullptr);
  *bytesRead = count;
  return done != FALSE;
}

bool WriteFile(Handle handle, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten) {
  ::DWORD count = 0;
  const BOOL done = ::WriteFile(native(handle), buffer, bytesToWrite, &count, nullptr);
  *bytesWritten = count;
  return done != FALSE;
}

bool CloseHandle(Handle handle) { return ::CloseHandle(native(handle)) != FALSE; }

DWORD GetFileType(Handle handle) { return ::GetFileType(native(handle)); }

Handle GetStdHandle(DWORD stdHandle) { return reinterpret_cast<Handle>(::GetStdHandle(stdHandle)); }

DWORD GetLastError() { return ::GetLastError(); }

}  // namespace kelb::platform
