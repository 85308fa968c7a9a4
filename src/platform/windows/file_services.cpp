/*
 * Offers kernel32's file calls in the layer's own types. The calls go through the current
 * functions of the systemCalls table, so a replaced entry takes effect here at once. Handles are
 * integers above this layer and pointers below it, and are cast on the way through.
 */
#include "platform/file_services.h"

#include <windows.h>

#include "platform/windows/system_calls.h"

namespace kelb::platform {
namespace {

NativeHandle native(Handle handle) { return reinterpret_cast<NativeHandle>(handle); }

}  // namespace

// Share mode 0 and the read-only attribute are Windows' own: nothing to add.
Handle CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, bool inheritHandle,
                   DWORD creationDisposition, DWORD flagsAndAttributes) {
  // Passed only to carry bInheritHandle; the null descriptor gives the file the default security.
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = nullptr;
  security.bInheritHandle = inheritHandle ? TRUE : FALSE;
  const NativeHandle handle = systemCalls.CreateFileA.current(fileName, desiredAccess, shareMode, &security,
                                                              creationDisposition, flagsAndAttributes, nullptr);
  // INVALID_HANDLE_VALUE is the pointer form of -1, so a failed open comes out as
  // handle_value::INVALID.
  return reinterpret_cast<Handle>(handle);
}

bool ReadFile(Handle handle, void* buffer, DWORD bytesToRead, DWORD* bytesRead) {
  *bytesRead = 0;
  // At the end of a file ReadFile succeeds with a count of 0, so the caller must look at bytesRead
  // as well as the result.
  return systemCalls.ReadFile.current(native(handle), buffer, bytesToRead, bytesRead, nullptr) != FALSE;
}

bool WriteFile(Handle handle, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten) {
  *bytesWritten = 0;
  return systemCalls.WriteFile.current(native(handle), buffer, bytesToWrite, bytesWritten, nullptr) != FALSE;
}

bool CloseHandle(Handle handle) { return systemCalls.CloseHandle.current(native(handle)) != FALSE; }

DWORD GetFileType(Handle handle) { return systemCalls.GetFileType.current(native(handle)); }

Handle GetStdHandle(DWORD stdHandle) { return reinterpret_cast<Handle>(systemCalls.GetStdHandle.current(stdHandle)); }

DWORD GetLastError() { return systemCalls.GetLastError.current(); }

}  // namespace kelb::platform
