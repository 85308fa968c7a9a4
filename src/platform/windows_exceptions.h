// The Windows exception codes of the processor faults, each named as in
// Windows without its EXCEPTION_ prefix. Over POSIX the fault signals stand
// for them.
#pragma once

#include "platform/windows_types.h"

namespace kelb::platform::windows_exception {

inline constexpr DWORD SINGLE_STEP = 0x80000004u;
inline constexpr DWORD BREAKPOINT = 0x80000003u;
inline constexpr DWORD ACCESS_VIOLATION = 0xC0000005u;
inline constexpr DWORD IN_PAGE_ERROR = 0xC0000006u;
inline constexpr DWORD ILLEGAL_INSTRUCTION = 0xC000001Du;
inline constexpr DWORD ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu;
inline constexpr DWORD FLT_DENORMAL_OPERAND = 0xC000008Du;
inline constexpr DWORD FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
inline constexpr DWORD FLT_INEXACT_RESULT = 0xC000008Fu;
inline constexpr DWORD FLT_INVALID_OPERATION = 0xC0000090u;
inline constexpr DWORD FLT_OVERFLOW = 0xC0000091u;
inline constexpr DWORD FLT_STACK_CHECK = 0xC0000092u;
inline constexpr DWORD FLT_UNDERFLOW = 0xC0000093u;
inline constexpr DWORD INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr DWORD INT_OVERFLOW = 0xC0000095u;
inline constexpr DWORD PRIV_INSTRUCTION = 0xC0000096u;
inline constexpr DWORD STACK_OVERFLOW = 0xC00000FDu;

}  // namespace kelb::platform::windows_exception
