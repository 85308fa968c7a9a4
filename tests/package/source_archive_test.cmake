# The source archive is the tree: made from a git clone it holds exactly the
# tracked files, whatever else lies in the clone, and the COMMIT file that
# names the clone's commit; made from a tree without git, every file but its
# top-level build and output folders and git's. Both also when the tree
# itself lies in a folder whose name those patterns would take (here
# build-area/out/, with a space too).
#
# The tree's files are copied there. Without git: a build-* and an out
# folder are planted, and the archive must hold the copied files, no more and
# no fewer. Then the copy becomes a clone (its files committed to a fresh
# repository): it is configured in b/, a folder that git does not ignore and
# that holds a CMakeCache.txt, untracked files are planted, among them ones
# whose names begin a tracked file's or folder's (README beside README.md), and an
# untracked nested clone, and the archive must hold the tracked files and
# COMMIT alone. That archive, unpacked, configures in b/ again, with the
# commit's time, and builds a kelb whose version line names the clone's commit. With KEEP=<file> the last
# archive checked stays there, for the build matrix's source cell
# (tools/build-matrix.sh, KELB_SOURCE_ARCHIVE), so that a CI run makes the
# tree's archive once.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DWORK=... -DGENERATOR=... -DCXX=...
#         -DASM=... [-DGIT=...] [-DKEEP=...]
#         -P source_archive_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(SOURCE_DIR BINARY_DIR WORK GENERATOR CXX ASM)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${out}${err}")
  endif()
endfunction()

set(tree "${WORK}/build-area/out/a tree")
file(REMOVE_RECURSE "${WORK}")
# The tree's files: the tracked ones in a clone, else all but the build and
# output folders. The build running this test may lie inside the tree under
# any name (cmake -B b): its files are not the tree's.
file(REAL_PATH "${SOURCE_DIR}" real_source)
set(top "")
if(GIT)
  execute_process(COMMAND "${GIT}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(top STREQUAL real_source)
  execute_process(COMMAND "${GIT}" -c core.quotePath=false ls-files WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" files "${files}")
else()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
endif()
file(RELATIVE_PATH own_build "${SOURCE_DIR}" "${BINARY_DIR}")
include("${SOURCE_DIR}/cmake/BuildFolders.cmake")
kelb_build_folders("${SOURCE_DIR}" build_folders)
list(JOIN build_folders "|" build_folders)
set(expected)
foreach(file IN LISTS files)
  string(FIND "${file}" "${own_build}/" in_own_build)
  if(file MATCHES "^(${build_folders})/" OR file MATCHES "(^|/)\\.git(/|$)" OR in_own_build EQUAL 0
     OR NOT EXISTS "${SOURCE_DIR}/${file}")
    continue()
  endif()
  get_filename_component(folder "${tree}/${file}" DIRECTORY)
  file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${folder}")
  list(APPEND expected "${file}")
endforeach()
# As a clone made under umask 077 has them: nobody but the owner may read.
run(chmod -R go-rwx "${tree}")
list(LENGTH expected count)
if(count LESS 100)
  message(FATAL_ERROR "only ${count} files of ${SOURCE_DIR} copied")
endif()
list(SORT expected)

# Configures the copy in build, makes its source archive and checks that its
# members are the expected files.
function(expect_archive build label)
  run("${CMAKE_COMMAND}" -S "${tree}" -B "${build}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}"
      "-DCMAKE_ASM_COMPILER=${ASM}" -DBUILD_TESTING=OFF)
  file(GLOB old "${build}/kelb-*.tar.gz")
  if(old)
    file(REMOVE ${old})
  endif()
  execute_process(COMMAND cpack --config CPackSourceConfig.cmake -G TGZ WORKING_DIRECTORY "${build}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(GLOB archive "${build}/kelb-*.tar.gz")
  if(NOT result EQUAL 0 OR NOT archive)
    message(FATAL_ERROR "${label}: cpack made no source archive (${result}):\n${out}${err}")
  endif()
  execute_process(COMMAND tar -tzf "${archive}" RESULT_VARIABLE result OUTPUT_VARIABLE listing
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" members "${listing}")
  set(packed)
  foreach(member IN LISTS members)
    # Each member below the archive's one folder; folders themselves left out.
    if(member MATCHES "^[^/]+/(.*[^/])$")
      list(APPEND packed "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(SORT packed)
  # Whatever the clone's modes, everyone may read, and only the owner write.
  execute_process(COMMAND tar -tvzf "${archive}" OUTPUT_VARIABLE long_listing COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" entries "${long_listing}")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|l)")
      message(FATAL_ERROR "${label}: a member of the source archive has another mode: ${entry}")
    endif()
  endforeach()
  if(NOT packed STREQUAL expected)
    list(LENGTH expected count)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${packed})
    set(extra ${packed})
    list(REMOVE_ITEM extra ${expected})
    list(LENGTH packed packed_count)
    message(FATAL_ERROR "${label}: the source archive of ${tree} holds ${packed_count} files, not ${count}; "
                        "missing: ${missing}; not wanted: ${extra}")
  endif()
  set(archive "${archive}" PARENT_SCOPE)
endfunction()

# Without git, folders that the archive leaves out, inside the copy.
file(WRITE "${tree}/build-stray/left-out" "")
file(WRITE "${tree}/out/left-out" "")
expect_archive("${tree}/build-release" "without git")
if(DEFINED KEEP)
  file(COPY_FILE "${archive}" "${KEEP}")
endif()

if(NOT GIT)
  message(STATUS "git not found: the archive of a clone is not checked")
  file(REMOVE_RECURSE "${WORK}")
  return()
endif()
file(REMOVE_RECURSE "${tree}/build-release")
# A clone's archive names the clone's commit, not one a COMMIT file in it names.
file(REMOVE "${tree}/COMMIT")
list(REMOVE_ITEM expected COMMIT)
run("${GIT}" -C "${tree}" init --quiet)
run("${GIT}" -C "${tree}" add --all)
run("${GIT}" -C "${tree}" -c user.name=test -c user.email=test@invalid commit --quiet --no-verify -m copy)
execute_process(COMMAND "${GIT}" -C "${tree}" rev-parse HEAD OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${GIT}" -C "${tree}" log -1 --format=%ct OUTPUT_VARIABLE commit_time
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# What git tracks in the copy is what the archive must hold; the planted
# folders above are ignored.
execute_process(COMMAND "${GIT}" -c core.quotePath=false ls-files WORKING_DIRECTORY "${tree}" OUTPUT_VARIABLE tracked
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" tracked "${tracked}")
list(SORT tracked)
if(NOT tracked STREQUAL expected)
  message(FATAL_ERROR "the copy's clone tracks other files than were copied: ${tracked}")
endif()
file(WRITE "${tree}/doc/notes.txt" "untracked\n")
# Untracked names that begin tracked ones: a pattern that is not anchored at
# both ends takes the tracked file or folder with them.
file(WRITE "${tree}/README" "untracked\n")
file(WRITE "${tree}/doc/kelb.1" "untracked\n")
file(WRITE "${tree}/tests/uni/left-out" "untracked\n")
file(MAKE_DIRECTORY "${tree}/vendor/other")
run("${GIT}" -C "${tree}/vendor/other" init --quiet)
file(WRITE "${tree}/vendor/other/CMakeLists.txt" "untracked, in a clone of its own\n")
list(APPEND expected COMMIT)
list(SORT expected)
expect_archive("${tree}/b" "from git")
if(DEFINED KEEP)
  file(COPY_FILE "${archive}" "${KEEP}")
endif()
if(NOT EXISTS "${tree}/b/CMakeCache.txt")
  message(FATAL_ERROR "b/ holds no CMakeCache.txt")
endif()

# Unpacked, the archive configures in b/ again, with no stale cache in the way,
# takes the time of the clone's commit for its packages, as a build in the
# clone does, and builds kelb, whose version line names the clone's commit.
set(unpacked "${WORK}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
run(tar -xzf "${archive}" -C "${unpacked}")
file(GLOB unpacked_tree "${unpacked}/kelb-*")
set(ENV{SOURCE_DATE_EPOCH} "")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${unpacked_tree}" -B "${unpacked_tree}/b" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_ASM_COMPILER=${ASM}" -DBUILD_TESTING=OFF
                OUTPUT_VARIABLE configured COMMAND_ERROR_IS_FATAL ANY)
string(FIND "${configured}" "Time of the build: ${commit_time} (from COMMIT)" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the archive's build does not take the commit's time, ${commit_time}:\n${configured}")
endif()
run("${CMAKE_COMMAND}" --build "${unpacked_tree}/b" --target kelb)
file(STRINGS "${unpacked_tree}/b/CMakeCache.txt" version REGEX "^CMAKE_PROJECT_VERSION:")
string(REGEX REPLACE "^[^=]*=" "" version "${version}")
file(STRINGS "${unpacked_tree}/b/src/kelb" line REGEX "^kelb [^ ]+, commit ")
if(NOT line STREQUAL "kelb ${version}, commit ${commit}")
  message(FATAL_ERROR "kelb built from the archive of commit ${commit} says \"${line}\", "
                      "not \"kelb ${version}, commit ${commit}\"")
endif()
file(REMOVE_RECURSE "${WORK}")
