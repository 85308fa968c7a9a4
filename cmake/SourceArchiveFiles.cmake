# Read by CPack before it writes the source archive (cmake/CPackProject.cmake),
# so that what it packs is the tree as it is at that moment. In a git clone
# the archive holds the tracked files, whatever else lies in the tree (a
# build folder of any name, a nested clone, scratch files): everything git
# does not track is left out. In a tree without git (an unpacked archive)
# the patterns of cmake/Packaging.cmake leave out the top-level build and
# output folders.
#
# The archive carries the commit it was made from and that commit's time, in
# its COMMIT file (cmake/SourceCommit.cmake), so that a build from it names
# the same commit and gives its packages the same time as one from the
# clone: made from a clone, the file is written into the staged tree once
# CPack has copied it (this file is also a pre-build script of CPack's,
# CPACK_TEMPORARY_INSTALL_DIRECTORY set); a tree without git packs the
# COMMIT file it holds, if any.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/SourceCommit.cmake)
if(DEFINED CPACK_TEMPORARY_INSTALL_DIRECTORY)
  if(DEFINED CPACK_KELB_ARCHIVE_COMMIT)
    set(lines "${CPACK_KELB_ARCHIVE_COMMIT}\n")
    if(CPACK_KELB_ARCHIVE_TIME MATCHES "^[0-9]+$")
      string(APPEND lines "${CPACK_KELB_ARCHIVE_TIME}\n")
    endif()
    file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${KELB_COMMIT_FILE}" "${lines}")
  endif()
  return()
endif()
set(source "${CPACK_KELB_SOURCE_DIR}")
set(top "")
if(CPACK_KELB_GIT)
  execute_process(COMMAND "${CPACK_KELB_GIT}" rev-parse --show-toplevel WORKING_DIRECTORY "${source}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE top ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
file(REAL_PATH "${source}" real_source)
if(NOT top STREQUAL real_source)
  # A tree with a .git of its own that git cannot read would otherwise be
  # packed whole.
  if(EXISTS "${source}/.git")
    message(FATAL_ERROR "${source} is a git clone, but git cannot list its tracked files "
                        "(${CPACK_KELB_GIT}: ${errors}): no source archive made")
  endif()
  return()
endif()

# Every untracked path, ignored or not, a folder that holds nothing tracked
# as the folder alone.
execute_process(COMMAND "${CPACK_KELB_GIT}" -c core.quotePath=false ls-files --others --directory
                WORKING_DIRECTORY "${source}" RESULT_VARIABLE failed OUTPUT_VARIABLE untracked ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "git ls-files in ${source} failed (${failed}): ${errors}")
endif()
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escaped_source "${source}")
# The commit is the clone's, not that of a COMMIT file lying in it.
kelb_source_commit("${source}" "${CPACK_KELB_GIT}" CPACK_KELB_ARCHIVE_COMMIT)
execute_process(COMMAND "${CPACK_KELB_GIT}" log -1 --format=%ct WORKING_DIRECTORY "${source}"
                OUTPUT_VARIABLE CPACK_KELB_ARCHIVE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(CPACK_IGNORE_FILES "/\\.git/" "/\\.git$" "^${escaped_source}/${KELB_COMMIT_FILE}$")
string(REGEX MATCHALL "[^\n]+" untracked "${untracked}")
foreach(path IN LISTS untracked)
  if(path MATCHES "^\"")
    message(FATAL_ERROR "git names an untracked path only in quotes, ${path}: no source archive made")
  endif()
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${path}")
  if(path MATCHES "/$")
    list(APPEND CPACK_IGNORE_FILES "^${escaped_source}/${pattern}")
  else()
    list(APPEND CPACK_IGNORE_FILES "^${escaped_source}/${pattern}$")
  endif()
endforeach()
