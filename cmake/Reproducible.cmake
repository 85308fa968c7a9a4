# The same commit builds the same packages, byte for byte, from any folder on
# any day.
#
# One time stands for the build, fixed when it is configured: SOURCE_DATE_EPOCH
# when it is set, else the time of the commit being built, else the date of
# the newest doc/changelog entry (a tree without git). The linker (kelb.exe's
# PE time stamp) and CPack (the times of the package members) take it as
# SOURCE_DATE_EPOCH; a build step of ours that writes a time gets it from
# KELB_SOURCE_DATE_EPOCH.

include(${CMAKE_CURRENT_LIST_DIR}/BuildTime.cmake)
kelb_build_time(${PROJECT_SOURCE_DIR} KELB_SOURCE_DATE_EPOCH time_origin)
message(STATUS "Time of the build: ${KELB_SOURCE_DATE_EPOCH} (from ${time_origin})")

# Every link runs with it: ld writes it into a PE header.
set(CMAKE_CXX_LINKER_LAUNCHER
    ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KELB_SOURCE_DATE_EPOCH} ${CMAKE_CXX_LINKER_LAUNCHER})

# CPack's own steps are in one file, which CPack reads before it writes a
# package (through cmake/CPackProject.cmake; there it takes this time), runs
# on the staged files and runs on each package written.
set(CPACK_KELB_SOURCE_DATE_EPOCH ${KELB_SOURCE_DATE_EPOCH})
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleCPack.cmake)
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleCPack.cmake)
# Folders made for the package get the same mode whatever the umask: the
# install asks for it, and the staging step sets it again where the umask
# took bits away.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# <package>.sha256 beside each package, as `sha256sum -c` reads it.
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The folders of this build reach no object: file names in the debug
# information (and so the build ID computed over it) and in __FILE__ are
# relative to them.
target_compile_options(kelb_build_flags INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
