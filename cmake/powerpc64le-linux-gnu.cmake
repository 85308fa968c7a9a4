# Cross build of kelb for Linux on ppc64el with Debian's cross compiler
# (g++-powerpc64le-linux-gnu); its tests run under qemu-user (cmake/LinuxCrossToolchain.cmake).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(KELB_CROSS_TRIPLE powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCrossToolchain.cmake)
