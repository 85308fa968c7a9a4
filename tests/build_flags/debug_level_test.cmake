# A packager's -g in CXXFLAGS keeps full debug information: on every compile
# line it comes after the -g1 that kelb's line table needs.
#   cmake -DSOURCE_DIR=... -DWORK=... -DGENERATOR=... -DCXX=... -DASM=...
#         -P debug_level_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/compile_lines.cmake)
set(ENV{CXXFLAGS} -g)
# Release adds no -g of its own.
configure_and_list(${WORK} commands -S ${SOURCE_DIR} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                   -DCMAKE_ASM_COMPILER=${ASM} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
foreach(command IN LISTS commands)
  if(NOT command MATCHES " -g1 (.* )?-g ")
    message(FATAL_ERROR "the packager's -g does not follow -g1 in: ${command}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
