// Where the Windows test programs find what they test, and what they ask of
// the system they run on. The kit is one folder: the test programs, kelb.exe
// and the probes side by side, and data\ with the files the build wrote for
// them (symbols, check addresses, the Linux kelb's answers, the manual), so
// that it runs the same in the build tree and unpacked on any Windows.
#pragma once

#include <string>

namespace kelb::test {

// A file of the kit, by its path relative to the folder of the running test
// program.
std::string kitPath(const std::string& name);

// Whether the program runs under Wine (ntdll exports wine_get_version there,
// never on Windows), and the version it gives with the system Wine runs on
// ("8.0 on Linux 6.1.0"), or "".
bool underWine();
std::string wineVersion();

// Under Wine, whether the Unix user that Wine runs as is root, whom the
// read-only attribute (Unix write bits to Wine) does not stop. Read from
// Z:\proc\self\status; false on Windows or where that cannot be read.
bool wineRunsAsUnixRoot();

// Whether a console that a test program makes can be read back. Wine gives
// a program without a display a console that takes every write and shows
// none of it: the host tests show kelb.exe a Unix terminal instead, as Wine
// shows it a console.
inline bool consoleReadsBack() { return !underWine(); }

}  // namespace kelb::test

#define KELB_BINARY ::kelb::test::kitPath("kelb.exe")
#define KELB_PROBE_DIR ::kelb::test::kitPath("")
#define KELB_SOURCE_DIR ::kelb::test::kitPath("data")
#define KELB_MANUAL_PAGE ::kelb::test::kitPath("data/kelb.1")
#define KELB_MANUAL_TEXT ::kelb::test::kitPath("data/kelb.txt")
#define KELB_PROGRAM_SUFFIX ".exe"
