# Cross build of kelb.exe, the 32-bit Windows console program, with Debian's
# clang for the same target, over the C++ library and run-time of the
# mingw-w64 gcc's -posix variant (cmake/i686-w64-mingw32.cmake says why that
# one); its tests run under Wine. GNU ld links it, or lld with
# LDFLAGS=-fuse-ld=lld at the first configure (the flags a -DCMAKE_EXE_LINKER_FLAGS
# gives would replace the ones below).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(triple i686-w64-mingw32)
foreach(language C CXX ASM)
  set(CMAKE_${language}_COMPILER_TARGET ${triple})
endforeach()
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_RC_COMPILER ${triple}-windres)
# The manual's address table and the test kit read the image with GNU's
# binutils for the target, as for the gcc build.
set(CMAKE_OBJDUMP ${triple}-objdump)
set(CMAKE_NM ${triple}-nm)
set(CMAKE_ADDR2LINE ${triple}-addr2line)
set(CMAKE_STRIP ${triple}-strip)

# clang finds no gcc in Debian's layout (its folder is named 12-posix): the
# C++ headers, the libraries and the start and end objects (crtbegin.o, which
# registers the unwind tables C++ exceptions need; mingw-w64's own is empty)
# come from the one that gcc's driver names. -pthread puts winpthread after
# libgcc_eh and libstdc++, which need it, so that GNU ld, which reads each
# archive once, finds it.
execute_process(COMMAND ${triple}-g++-posix -print-libgcc-file-name OUTPUT_VARIABLE libgcc
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(gcc_dir ${libgcc} DIRECTORY)
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${gcc_dir}/include/c++ -isystem ${gcc_dir}/include/c++/${triple} -isystem ${gcc_dir}/include/c++/backward")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${gcc_dir} -L${gcc_dir} -pthread")

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
