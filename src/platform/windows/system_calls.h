// The kernel32 calls that the Windows file services make, each through one
// entry of a table (platform/system_call_entry.h), so that a test can make one
// exact call fail or come back short. The entries take kernel32's arguments
// in the layer's own types (a HANDLE is a void*, a BOOL an int), so that this
// header needs no windows.h; the defaults pass them on to kernel32.
#pragma once

#include "platform/system_call_entry.h"
#include "platform/windows_types.h"

namespace kelb::platform {

using NativeHandle = void*;
using NativeBool = int;

struct SystemCalls {
  SystemCall<NativeHandle(const char* fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                          DWORD creationDisposition, DWORD flagsAndAttributes, NativeHandle templateFile)>
      CreateFileA;
  SystemCall<NativeBool(NativeHandle file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped)>
      ReadFile;
  SystemCall<NativeBool(NativeHandle file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
                        void* overlapped)>
      WriteFile;
  SystemCall<NativeBool(NativeHandle object)> CloseHandle;
  SystemCall<DWORD(NativeHandle file)> GetFileType;
  SystemCall<NativeHandle(DWORD stdHandle)> GetStdHandle;
  SystemCall<DWORD()> GetLastError;
};

extern SystemCalls systemCalls;

}  // namespace kelb::platform
