# Cross build of kelb for Linux on s390x with Debian's cross compiler
# (g++-s390x-linux-gnu); its tests run under qemu-user (qemu-user-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(KELB_CROSS_TRIPLE s390x-linux-gnu)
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
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x-static -L ${KELB_CROSS_SYSROOT})
