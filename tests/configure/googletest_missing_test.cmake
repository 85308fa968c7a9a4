# A configure on a machine without the GoogleTest a part needs: it stops
# with the project's message, which names the Debian package and the
# switches that build without that part, and the configure with those
# switches turned off passes; or, where nothing needs what is missing, it
# passes at once. GoogleTest is hidden as a machine without it has none:
#   libgtest-dev  every package, header and library is looked for below an
#                 empty find root (a toolchain file given in the environment,
#                 which a configure takes when it names no toolchain of its
#                 own: the Linux build, and the Windows build's nested
#                 projects)
#   sources       KELB_GOOGLETEST_SOURCE is an empty folder
#   cmake -DSOURCE_DIR=... -DWORK=... -DHIDE=libgtest-dev|sources
#         -DEXPECT=<package>|configures "-DARGS=<argument>|<argument>..."
#         -P googletest_missing_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(SOURCE_DIR WORK HIDE EXPECT ARGS)
file(REMOVE_RECURSE "${WORK}")
set(empty "${WORK}/empty")
file(MAKE_DIRECTORY "${empty}")
string(REPLACE "|" ";" arguments "${ARGS}")
if(HIDE STREQUAL "libgtest-dev")
  file(WRITE "${WORK}/no-googletest.cmake" "set(CMAKE_FIND_ROOT_PATH \"${empty}\")
foreach(kind PACKAGE INCLUDE LIBRARY)
  set(CMAKE_FIND_ROOT_PATH_MODE_\${kind} ONLY)
endforeach()
")
  set(ENV{CMAKE_TOOLCHAIN_FILE} "${WORK}/no-googletest.cmake")
elseif(HIDE STREQUAL "sources")
  list(APPEND arguments "-DKELB_GOOGLETEST_SOURCE=${empty}")
else()
  message(FATAL_ERROR "HIDE is ${HIDE}, not libgtest-dev or sources")
endif()

# Configures in WORK/build; result, and the output with its lines joined.
function(configure)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DBUILD=${WORK}/build -P ${CMAKE_CURRENT_LIST_DIR}/fresh_configure.cmake
                          -- -S ${SOURCE_DIR} ${arguments} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " joined "${out}${err}")
  set(result ${result} PARENT_SCOPE)
  set(output "${joined}" PARENT_SCOPE)
endfunction()

configure()
if(EXPECT STREQUAL "configures")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "without ${HIDE}, ${arguments} does not configure:\n${output}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "without ${HIDE}, ${arguments} configures")
endif()
string(CONCAT message " need .*GoogleTest.*\\(Debian: apt-get install ${EXPECT}, [^)]*\\)\\. "
       "To build [^ ]+ and its manual without them, configure with ((-D[A-Z_]+=OFF ?)+)\\.")
if(NOT output MATCHES "${message}")
  message(FATAL_ERROR "without ${HIDE}, the configure does not name the package ${EXPECT} and the switches "
                      "that build without it:\n${output}")
endif()
string(STRIP "${CMAKE_MATCH_1}" switches)
string(REPLACE " " ";" switches "${switches}")
configure(${switches})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "without ${HIDE}, the switches the message names (${switches}) do not configure:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
