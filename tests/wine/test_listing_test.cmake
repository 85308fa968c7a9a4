# `ctest -N` in the Windows build lists kelb.exe's tests by running each test
# program under Wine. Run with no Wine setting in its environment and
# with a HOME of this test's own, with one program's list made stale so that
# it is listed anew and no Wine server running in the build's prefix (the
# listing starts one, as a bare `ctest -N` does; the tests' server starts
# after this test), it lists that program's tests and writes nothing into
# that HOME (Wine's default prefix ~/.wine, the menus a server's start
# writes).
#   cmake -DBUILD_DIR=... -DWORK=... -DCTEST=... -P test_listing_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(BUILD_DIR WORK CTEST)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
file(GLOB listing "${BUILD_DIR}/tests/wine/kelb_item_pass_tests*_include.cmake")
if(NOT listing)
  message(FATAL_ERROR "no list of the item-pass tests' in ${BUILD_DIR}/tests/wine")
endif()
file(TOUCH_NOCREATE ${listing})
set(prefix "${BUILD_DIR}/wineprefix")
execute_process(COMMAND env WINEPREFIX=${prefix} wineserver -k ERROR_QUIET)
execute_process(COMMAND env WINEPREFIX=${prefix} wineserver -w ERROR_QUIET)
execute_process(COMMAND env -u WINEPREFIX -u WINEDEBUG -u WINEDLLOVERRIDES -u KELB_UNPRIVILEGED_WINEPREFIX
                        HOME=${WORK}/home "${CTEST}" --test-dir "${BUILD_DIR}" -N -R "^ItemPassTargets\\."
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "Total Tests: [1-9]")
  message(SEND_ERROR "ctest -N listed no item-pass test (${result}):\n${out}${err}")
endif()
# The server the listing started, with its services.
execute_process(COMMAND env WINEPREFIX=${prefix} wineserver -w ERROR_QUIET)
file(GLOB_RECURSE written LIST_DIRECTORIES true "${WORK}/home/*")
if(written)
  # The Wine server of a prefix made there, which this test started.
  execute_process(COMMAND env WINEPREFIX=${WORK}/home/.wine wineserver -k ERROR_QUIET)
  execute_process(COMMAND env WINEPREFIX=${WORK}/home/.wine wineserver -w ERROR_QUIET)
  list(JOIN written "\n  " written)
  message(SEND_ERROR "ctest -N wrote into HOME:\n  ${written}")
endif()
file(REMOVE_RECURSE "${WORK}")
