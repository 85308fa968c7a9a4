# Every test of the build that configures the tree starts from an empty
# folder: no test runs a configure (cmake -S, -B or --preset) of its own but
# through a script, tests/configure/fresh_configure.cmake among them, and that script
# leaves nothing of an earlier run in its folder, neither a cached value nor
# a file.
#   cmake -DBUILD_DIR=... -DWORK=... -DCTEST=... -P fresh_configure_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(BUILD_DIR WORK CTEST)
file(REMOVE_RECURSE "${WORK}")

# The build's tests, as ctest lists them.
execute_process(COMMAND "${CTEST}" --test-dir "${BUILD_DIR}" -N --show-only=json-v1 OUTPUT_VARIABLE listing
                COMMAND_ERROR_IS_FATAL ANY)
string(JSON count LENGTH "${listing}" tests)
set(configuring)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${listing}" tests ${index} name)
  string(JSON words ERROR_VARIABLE no_command LENGTH "${listing}" tests ${index} command)
  if(no_command)
    continue()
  endif()
  string(JSON program GET "${listing}" tests ${index} command 0)
  if(NOT program MATCHES "(^|/)cmake$")
    continue()
  endif()
  math(EXPR last_word "${words} - 1")
  set(configures FALSE)
  set(script FALSE)
  foreach(word_index RANGE 1 ${last_word})
    string(JSON word GET "${listing}" tests ${index} command ${word_index})
    if(word MATCHES "^(-[SB]|--preset)")
      set(configures TRUE)
    elseif(word STREQUAL "-P")
      set(script TRUE)
      break()
    endif()
  endforeach()
  if(configures AND NOT script)
    list(APPEND configuring ${name})
  endif()
endforeach()
if(configuring)
  message(SEND_ERROR "these tests configure in a folder of their own, which an earlier run may have left "
                     "as it was: ${configuring}; configure through tests/configure/fresh_configure.cmake")
endif()

# A folder that an earlier configure left, with a value in its cache and a
# file of its own, configured again through the script without the value.
file(WRITE "${WORK}/source/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(planted NONE)
message(STATUS \"planted value: [\${PLANTED}]\")
if(EXISTS \${CMAKE_BINARY_DIR}/left-by-an-earlier-run)
  message(STATUS \"planted file still there\")
endif()
")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/source" -B "${WORK}/build" -DPLANTED=stale OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${WORK}/build/left-by-an-earlier-run" "")
execute_process(COMMAND "${CMAKE_COMMAND}" -DBUILD=${WORK}/build -P ${CMAKE_CURRENT_LIST_DIR}/fresh_configure.cmake
                        -- -S "${WORK}/source"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "planted value: \\[\\]" OR out MATCHES "planted file still there")
  message(SEND_ERROR "fresh_configure.cmake keeps what an earlier run left in its folder (${result}):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
