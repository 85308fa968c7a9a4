# What every toolchain file of a Linux processor other than the build
# machine's shares: Debian's cross compiler for KELB_CROSS_TRIPLE, its sysroot,
# and tests run under qemu-user (qemu-user-static). A toolchain file sets
# CMAKE_SYSTEM_PROCESSOR and KELB_CROSS_TRIPLE, then includes this.
set(CMAKE_SYSTEM_NAME Linux)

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
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR}-static -L ${KELB_CROSS_SYSROOT})
