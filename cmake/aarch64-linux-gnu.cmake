# Cross build of kelb for Linux on arm64 with Debian's cross compiler
# (g++-aarch64-linux-gnu); its tests run under qemu-user (cmake/LinuxCrossToolchain.cmake).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELB_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCrossToolchain.cmake)
