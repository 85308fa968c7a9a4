# The time that stands for a build of the tree in source, in seconds since
# 1970-01-01 UTC: SOURCE_DATE_EPOCH when it is set and not empty, else the
# time of the commit checked out there, else the commit time that the COMMIT
# file of an unpacked source archive names, else the date of the newest entry
# in its doc/changelog. origin says which.
include(${CMAKE_CURRENT_LIST_DIR}/SourceCommit.cmake)

# The time of a Debian change-log trailer ("... Tue, 22 Dec 2026 05:00:00 +0000")
# in seconds since 1970-01-01 UTC.
function(kelb_changelog_time file out)
  file(STRINGS ${file} trailer REGEX "^ -- " LIMIT_COUNT 1)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES " ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${file}: no date in the newest entry's trailer \"${trailer}\"")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  set(year ${CMAKE_MATCH_3})
  math(EXPR seconds "(${CMAKE_MATCH_4} * 60 + ${CMAKE_MATCH_5}) * 60 + ${CMAKE_MATCH_6}")
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 60 + ${CMAKE_MATCH_9}) * 60")
  # Days since 1970 of a proleptic Gregorian date, counted in years that
  # start on 1 March so that the leap day comes last.
  if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 10")
  else()
    math(EXPR month "${month} - 2")
  endif()
  math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR time "${days} * 86400 + ${seconds} - ${offset}")
  set(${out} ${time} PARENT_SCOPE)
endfunction()

# The committer time of HEAD when the source folder is the top of a git work
# tree; nothing when it is not (a tarball unpacked inside another repository
# takes no time from that one).
function(kelb_commit_time source out)
  set(${out} "" PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_FOUND)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${source} RESULT_VARIABLE failed
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${source}" real_source)
  if(failed OR NOT top STREQUAL real_source)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                  WORKING_DIRECTORY ${source} RESULT_VARIABLE failed
                  OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND time MATCHES "^[0-9]+$")
    set(${out} ${time} PARENT_SCOPE)
  endif()
endfunction()

function(kelb_build_time source out origin)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(time "$ENV{SOURCE_DATE_EPOCH}")
    set(from "SOURCE_DATE_EPOCH")
  else()
    kelb_commit_time(${source} time)
    set(from "the commit")
    if(time STREQUAL "")
      kelb_archive_commit_time(${source} time)
      set(from "${KELB_COMMIT_FILE}")
    endif()
    if(time STREQUAL "")
      kelb_changelog_time(${source}/doc/changelog time)
      set(from "doc/changelog")
    endif()
  endif()
  if(NOT time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${time}\", not a number of seconds")
  endif()
  set(${out} ${time} PARENT_SCOPE)
  set(${origin} ${from} PARENT_SCOPE)
endfunction()
