# Installs the build into a fresh prefix and checks that the program and its
# manual page land where users look for them; renders the page when man is
# there and fails on any warning it prints.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DMAN_PAGE=... -P check_install.cmake
foreach(variable BUILD_DIR PREFIX MAN_PAGE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(installed bin/kelb share/man/man1/kelb.1)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")

find_program(MAN man)
find_program(GROFF groff)
if(MAN AND GROFF)
  execute_process(COMMAND "${MAN}" --warnings -l "${MAN_PAGE}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT page MATCHES "EXIT STATUS")
    message(FATAL_ERROR "man -l ${MAN_PAGE} failed (${result}):\n${warnings}")
  endif()
else()
  message(STATUS "man or groff not found: rendering not checked")
endif()
