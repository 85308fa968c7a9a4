# Packages made by CPack from the install rules: `cpack --preset release`.
# The maintainer is KELB_PACKAGE_CONTACT (top-level CMakeLists.txt).

set(CPACK_PACKAGE_NAME kelb)
set(CPACK_PACKAGE_VENDOR "the kelb developers")
set(CPACK_PACKAGE_CONTACT "${KELB_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "choose the most items within a cost limit")
set(CPACK_PACKAGE_DESCRIPTION
    "kelb reads kelb.in from the current directory: an item count, a cost limit\n"
    "and one item value per line. Taken in input order, each item is either\n"
    "chosen, at the cost of its value, or passed over, at the cost of 1. kelb\n"
    "writes to kelb.out the largest number of chosen items whose lowest cost\n"
    "stays within the limit, and that cost. Every failure ends with a five-line\n"
    "report on standard output and exit status 217.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # kelb-<version>-win32.zip: kelb.exe, the README, the manual as text.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "kelb-${PROJECT_VERSION}-win32")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The processor kelb is built for, which a cross build's dpkg would not name.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KELB_DEBIAN_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Computed from the binaries; the static kelb needs no shared library.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The override belongs to the package only: `cmake --install` leaves it out.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME kelb
          COMPONENT debian EXCLUDE_FROM_ALL)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()

# The source archive, kelb-<version>.tar.gz: `cpack --preset source`. It
# builds without git (the build time then comes from its COMMIT file). Made
# from a git clone it holds the tracked files (cmake/SourceArchiveFiles.cmake
# asks git when the archive is made); made from a tree without git, all but
# the build and output folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "kelb-${PROJECT_VERSION}")
find_package(Git QUIET)
set(CPACK_KELB_GIT "${GIT_EXECUTABLE}")
set(CPACK_KELB_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake)
# It also writes the archive's COMMIT file into the staged tree, before the
# staged files' modes are set.
list(PREPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/SourceArchiveFiles.cmake)
# CPack holds each pattern against a file's full path: the build and output
# folders (cmake/BuildFolders.cmake) are those at the top of this tree, so
# that a tree that itself lies in a folder named build* or out is still
# packed. CPackSourceConfig.cmake reads the patterns as CMake strings once
# more, hence the doubled escapes.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" kelb_source_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$")
include(${CMAKE_CURRENT_LIST_DIR}/BuildFolders.cmake)
kelb_build_folders(${PROJECT_SOURCE_DIR} kelb_build_folders)
foreach(folder IN LISTS kelb_build_folders)
  string(REPLACE "\\" "\\\\" folder_pattern "^${kelb_source_pattern}/${folder}/")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "${folder_pattern}")
endforeach()

include(CPack)
