# The same commit builds the same packages, byte for byte, from any folder on
# any day.
#
# One time stands for the build, fixed when it is configured: SOURCE_DATE_EPOCH
# when it is set, else the time of the commit being built, else the date of
# the newest doc/changelog entry (a tree without git). The linker (kelb.exe's
# PE time stamp), CPack (the times of the package members) and anything a
# build step writes a time into take it as SOURCE_DATE_EPOCH; a step of our
# own that needs it reads KELB_SOURCE_DATE_EPOCH.

# The time of a Debian change-log trailer ("... Tue, 22 Dec 2026 05:00:00 +0000")
# in seconds since 1970-01-01 UTC.
function(kelb_changelog_time file out)
  file(STRINGS ${file} trailer REGEX "^ -- " LIMIT_COUNT 1)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES " ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${file}: no date in the newest entry's trailer \"${trailer}\"")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  set(year ${CMAKE_MATCH_3})
  math(EXPR seconds "(${CMAKE_MATCH_4} * 60 + ${CMAKE_MATCH_5}) * 60 + ${CMAKE_MATCH_6}")
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 60 + ${CMAKE_MATCH_9}) * 60")
  # Days since 1970 of a proleptic Gregorian date, counted in years that
  # start on 1 March so that the leap day comes last.
  if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 10")
  else()
    math(EXPR month "${month} - 2")
  endif()
  math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR time "${days} * 86400 + ${seconds} - ${offset}")
  set(${out} ${time} PARENT_SCOPE)
endfunction()

# The committer time of HEAD when the source folder is the top of a git work
# tree; nothing when it is not (a tarball unpacked inside another repository
# takes no time from that one).
function(kelb_commit_time out)
  set(${out} "" PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_FOUND)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE failed
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
  if(failed OR NOT top STREQUAL source)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE failed
                  OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND time MATCHES "^[0-9]+$")
    set(${out} ${time} PARENT_SCOPE)
  endif()
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KELB_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
  set(origin "SOURCE_DATE_EPOCH")
else()
  kelb_commit_time(KELB_SOURCE_DATE_EPOCH)
  set(origin "the commit")
  if(KELB_SOURCE_DATE_EPOCH STREQUAL "")
    kelb_changelog_time(${PROJECT_SOURCE_DIR}/doc/changelog KELB_SOURCE_DATE_EPOCH)
    set(origin "doc/changelog")
  endif()
endif()
if(NOT KELB_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${KELB_SOURCE_DATE_EPOCH}\", not a number of seconds")
endif()
message(STATUS "Time of the build: ${KELB_SOURCE_DATE_EPOCH} (from ${origin})")

# Every link runs with it: ld writes it into a PE header.
set(CMAKE_CXX_LINKER_LAUNCHER
    ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KELB_SOURCE_DATE_EPOCH} ${CMAKE_CXX_LINKER_LAUNCHER})

# CPack reads it in the file below before it writes a package.
set(CPACK_KELB_SOURCE_DATE_EPOCH ${KELB_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/ReproducibleCPack.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleDeb.cmake)
# Folders made for the package get the same mode whatever the umask.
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
