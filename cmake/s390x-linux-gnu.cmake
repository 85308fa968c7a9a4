# Cross build of kelb for Linux on s390x with Debian's cross compiler
# (g++-s390x-linux-gnu); its tests run under qemu-user (cmake/LinuxCrossToolchain.cmake).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KELB_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCrossToolchain.cmake)
