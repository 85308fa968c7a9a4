// The files and report line that kelb.exe's file-failure tests share
// (file_failures_windows_test.cpp, and under Wine from Linux
// tests/wine/host/read_only_output_test.cpp), and the address tests
// (failing_steps.h).
#pragma once

namespace kelb::test {

// Constant-initialized, as tables of other files' static storage copy them
// before main, in whichever order the linker lays their initializers out.

// The worked example.
inline constexpr char EXAMPLE_INPUT[] = "3 5\r\n2\r\n1\r\n3\r\n";
// What kelb.out holds before a run that must leave it alone.
inline constexpr char PRIOR_OUTPUT[] = "an earlier kelb.out\r\n";
inline constexpr char ACCESS_DENIED[] = "EINOUTERROR : Access denied";

}  // namespace kelb::test
