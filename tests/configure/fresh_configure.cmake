# Configures a tree in a build folder that it empties first, so that nothing
# an earlier run left there (a cached BUILD_TESTING, say) decides what this
# run shows: every test that configures the tree goes through it.
#   cmake -DBUILD=<folder> -P fresh_configure.cmake -- <configure arguments...>
# Its output is the configure's, and it fails when the configure fails.
cmake_policy(VERSION 3.25)
if(NOT DEFINED BUILD)
  message(FATAL_ERROR "BUILD is not set")
endif()
set(arguments)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last})
  if(after_separator)
    list(APPEND arguments "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
file(REMOVE_RECURSE "${BUILD}")
execute_process(COMMAND "${CMAKE_COMMAND}" ${arguments} -B "${BUILD}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the configure in ${BUILD} failed (${result})")
endif()
