# Cross build of kelb for Linux on ppc64el with Debian's cross compiler
# (g++-powerpc64le-linux-gnu); its tests run under qemu-user (qemu-user-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)

set(KELB_CROSS_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_C_COMPILER ${KELB_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELB_CROSS_TRIPLE}-g++)
set(CMAKE_ASM_COMPILER ${KELB_CROSS_TRIPLE}-gcc)

# The target's libraries, for the linker and for qemu's dynamic loader.
set(KELB_CROSS_SYSROOT /usr/${KELB_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${KELB_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and GoogleTest's test discovery start the test programs through
# qemu; what they start in turn (kelb, the probes) reaches qemu through
# binfmt_misc, with QEMU_LD_PREFIX from the test preset.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le-static -L ${KELB_CROSS_SYSROOT})
