# The source archive holds every file of the tree but its top-level build and
# output folders and git's (a folder, or in a worktree a file), also when
# the tree itself lies in a folder whose name those patterns would take
# (here build-area/out/, with a space too).
# The tree is copied there without those folders, configured, and its
# archive's members must be the copied files, no more and no fewer.
# With KEEP=<file> the archive checked is kept there, for the build matrix's
# source cell (tools/build-matrix.sh, KELB_SOURCE_ARCHIVE), so that a CI run
# makes the tree's archive once.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DWORK=... -DGENERATOR=... -DCXX=...
#         -DASM=... [-DKEEP=...]
#         -P source_archive_test.cmake
cmake_policy(VERSION 3.25)
foreach(variable SOURCE_DIR BINARY_DIR WORK GENERATOR CXX ASM)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(tree "${WORK}/build-area/out/a tree")
file(REMOVE_RECURSE "${WORK}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
# The build running this test may lie inside the tree under any name (cmake
# -B b): its files are not the tree's.
file(RELATIVE_PATH own_build "${SOURCE_DIR}" "${BINARY_DIR}")
include("${SOURCE_DIR}/cmake/BuildFolders.cmake")
kelb_build_folders("${SOURCE_DIR}" build_folders)
list(JOIN build_folders "|" build_folders)
set(expected)
foreach(file IN LISTS files)
  string(FIND "${file}" "${own_build}/" in_own_build)
  if(file MATCHES "^(${build_folders})/" OR file MATCHES "(^|/)\\.git(/|$)" OR in_own_build EQUAL 0)
    continue()
  endif()
  get_filename_component(folder "${tree}/${file}" DIRECTORY)
  file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${folder}")
  list(APPEND expected "${file}")
endforeach()
list(LENGTH expected count)
if(count LESS 100)
  message(FATAL_ERROR "only ${count} files of ${SOURCE_DIR} copied")
endif()
# Folders that the archive leaves out, inside the copy.
file(WRITE "${tree}/build-stray/left-out" "")
file(WRITE "${tree}/out/left-out" "")

set(build "${tree}/build-release")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${tree}" -B "${build}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}"
                        "-DCMAKE_ASM_COMPILER=${ASM}" -DKELB_BUILD_TESTS=OFF
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the copy failed (${result}):\n${out}${err}")
endif()
execute_process(COMMAND cpack --config CPackSourceConfig.cmake -G TGZ WORKING_DIRECTORY "${build}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB archive "${build}/kelb-*.tar.gz")
if(NOT result EQUAL 0 OR NOT archive)
  message(FATAL_ERROR "cpack made no source archive (${result}):\n${out}${err}")
endif()
execute_process(COMMAND tar -tzf "${archive}" RESULT_VARIABLE result OUTPUT_VARIABLE listing
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" members "${listing}")
set(packed)
foreach(member IN LISTS members)
  # Each member below the archive's one folder; folders themselves left out.
  if(member MATCHES "^[^/]+/(.*[^/])$")
    list(APPEND packed "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT expected)
list(SORT packed)
if(NOT packed STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${packed})
  set(extra ${packed})
  list(REMOVE_ITEM extra ${expected})
  list(LENGTH packed packed_count)
  message(FATAL_ERROR "the source archive of ${tree} holds ${packed_count} files, not ${count}; missing: "
                      "${missing}; not wanted: ${extra}")
endif()
if(DEFINED KEEP)
  file(COPY_FILE "${archive}" "${KEEP}")
endif()
file(REMOVE_RECURSE "${WORK}")
