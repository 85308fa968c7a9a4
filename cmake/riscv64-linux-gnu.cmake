# Cross build of kelb for Linux on riscv64 with Debian's cross compiler
# (g++-riscv64-linux-gnu); its tests run under qemu-user (cmake/LinuxCrossToolchain.cmake).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(KELB_CROSS_TRIPLE riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCrossToolchain.cmake)
