# kelb's version line, as cmake/VersionLine.cmake writes it: the commit of
# the tree's own clone, "-modified" after it while tracked files differ
# (untracked ones do not count); in a tree that is no clone of its own (one
# lying inside another clone) or without git at all, the commit its COMMIT
# file names, as an unpacked source archive has it, else "unknown". The file
# is left alone when its line stays the same, so that kelb is not linked anew.
#   cmake -DSOURCE_DIR=... -DWORK=... -DGIT=... -DVERSION=... -P version_line_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(SOURCE_DIR WORK GIT VERSION)
if(NOT GIT)
  message(STATUS "git not found: the version line's commit is not checked")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
set(output "${WORK}/version_line.cpp")
function(git folder)
  execute_process(COMMAND "${GIT}" -C "${folder}" -c user.name=test -c user.email=test@invalid ${ARGN}
                  OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(git_output "${out}" PARENT_SCOPE)
endfunction()
# The line written for the tree in folder, with git or without (git empty).
function(expect_line label folder git expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${folder} -DGIT=${git} -DVERSION=${VERSION}
                          -DOUTPUT=${output} -P ${SOURCE_DIR}/cmake/VersionLine.cmake
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  file(READ "${output}" text)
  string(FIND "${text}" "\"\\nkelb ${VERSION}, commit ${expected}\\n\"" at)
  if(NOT result EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${label}: expected commit ${expected}, got (${result}):\n${text}${errors}")
  endif()
endfunction()

set(clone "${WORK}/clone")
file(WRITE "${clone}/tracked.txt" "one\n")
git("${clone}" init --quiet)
git("${clone}" add tracked.txt)
git("${clone}" commit --quiet -m one)
git("${clone}" rev-parse HEAD)
set(head "${git_output}")
expect_line("a clean clone" "${clone}" "${GIT}" "${head}")
file(WRITE "${clone}/untracked.txt" "not tracked\n")
expect_line("a clone with an untracked file" "${clone}" "${GIT}" "${head}")

# Unchanged, the file keeps its time.
execute_process(COMMAND touch -d @1000000000 "${output}" COMMAND_ERROR_IS_FATAL ANY)
expect_line("the same clone again" "${clone}" "${GIT}" "${head}")
file(TIMESTAMP "${output}" written "%s" UTC)
if(NOT written EQUAL 1000000000)
  message(FATAL_ERROR "the unchanged version line was written again")
endif()

file(WRITE "${clone}/tracked.txt" "two\n")
expect_line("a clone with a changed tracked file" "${clone}" "${GIT}" "${head}-modified")
git("${clone}" commit --quiet -am two)
git("${clone}" rev-parse HEAD)
expect_line("the change committed" "${clone}" "${GIT}" "${git_output}")
expect_line("without git" "${clone}" "" "unknown")

# A tree inside the clone, as an unpacked archive may lie in one, is none.
file(WRITE "${clone}/unpacked/tree/CMakeLists.txt" "\n")
expect_line("a tree inside another clone" "${clone}/unpacked/tree" "${GIT}" "unknown")

# An unpacked source archive names the commit of its COMMIT file, with git or
# without, "-modified" too; in a clone of its own the clone's HEAD counts.
file(WRITE "${clone}/unpacked/tree/COMMIT" "${head}\n")
expect_line("an archive inside another clone" "${clone}/unpacked/tree" "${GIT}" "${head}")
file(WRITE "${clone}/unpacked/tree/COMMIT" "${head}-modified\n")
expect_line("an archive of a modified clone, without git" "${clone}/unpacked/tree" "" "${head}-modified")
git("${clone}" rev-parse HEAD)
file(WRITE "${clone}/COMMIT" "${head}\n")
expect_line("a clone holding a COMMIT file" "${clone}" "${GIT}" "${git_output}")
file(WRITE "${clone}/unpacked/tree/COMMIT" "not a commit\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${clone}/unpacked/tree -DGIT= -DVERSION=${VERSION}
                        -DOUTPUT=${output} -P ${SOURCE_DIR}/cmake/VersionLine.cmake
                RESULT_VARIABLE result ERROR_VARIABLE errors)
# CMake wraps the message at its width, wherever the path leaves the words.
if(result EQUAL 0 OR NOT errors MATCHES "names[ \n]+no[ \n]+commit")
  message(FATAL_ERROR "a COMMIT file that names no commit gives a version line (${result}):\n${errors}")
endif()

# This very tree, when it is a clone of its own: its HEAD.
execute_process(COMMAND "${GIT}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
file(REAL_PATH "${SOURCE_DIR}" real_source)
if(top STREQUAL real_source)
  git("${SOURCE_DIR}" rev-parse HEAD)
  set(head "${git_output}")
  git("${SOURCE_DIR}" --no-optional-locks status --porcelain --untracked-files=no)
  if(NOT git_output STREQUAL "")
    string(APPEND head "-modified")
  endif()
  expect_line("this tree" "${SOURCE_DIR}" "${GIT}" "${head}")
endif()
file(REMOVE_RECURSE "${WORK}")
