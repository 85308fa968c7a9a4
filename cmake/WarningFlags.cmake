# The warning flags of every target: kelb_build_flags (top-level
# CMakeLists.txt) and the host-built end-to-end tests of kelb.exe
# (tests/wine/host), which share the e2e sources with the Linux build.
# gcc's -Wconversion leaves signedness alone; clang's would warn about every
# int index into a container.
set(KELB_WARNING_FLAGS
  -Wall -Wextra
  $<$<COMPILE_LANGUAGE:CXX>:-Wconversion>
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:Clang>>:-Wno-sign-conversion>
  $<$<BOOL:${KELB_WERROR}>:-Werror>)
