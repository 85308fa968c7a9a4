# The time a build gives its packages: SOURCE_DATE_EPOCH, else the time of
# the commit at the top of the tree, else the commit time that the tree's
# COMMIT file names (an unpacked source archive's), else the newest
# change-log entry's date, which must convert as date(1) converts it.
#   cmake -DWORK=<scratch folder> -P build_time_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BuildTime.cmake)

macro(expect what got wanted)
  if(NOT "${got}" STREQUAL "${wanted}")
    message(SEND_ERROR "${what}: ${got}, not ${wanted}")
  endif()
endmacro()

# date(1)'s reading of a date: the weekday and the seconds since 1970.
function(date_of date weekday seconds)
  execute_process(COMMAND date -u -d "${date}" "+%a %s" OUTPUT_VARIABLE fields
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(fields UNIX_COMMAND "${fields}")
  list(GET fields 0 day)
  list(GET fields 1 time)
  set(${weekday} ${day} PARENT_SCOPE)
  set(${seconds} ${time} PARENT_SCOPE)
endfunction()

function(write_changelog folder date)
  file(WRITE ${folder}/doc/changelog
       "kelb (1.0) unstable; urgency=medium\n\n  * An entry.\n\n -- kelb maintainers <m@example.org>  ${date}\n\n"
       "kelb (0.9) unstable; urgency=medium\n\n  * An older entry.\n\n -- kelb maintainers <m@example.org>  Mon, 01 Jan 2024 00:00:00 +0000\n")
endfunction()

file(REMOVE_RECURSE ${WORK})

# Leap days, century years, offsets on both sides of UTC, the year's ends.
set(dates
  "01 Jan 1970 00:00:00 +0000"
  "31 Dec 1999 23:59:59 +0000"
  "29 Feb 2000 12:00:00 +1400"
  "01 Mar 2000 00:00:00 +0000"
  "28 Feb 2100 23:59:59 +0000"
  "01 Mar 2100 00:00:00 +0000"
  "29 Feb 2024 09:08:09 +0200"
  "01 Mar 2025 23:59:59 -0830"
  "22 Dec 2026 05:00:00 +0000")
foreach(date IN LISTS dates)
  date_of("${date}" weekday wanted)
  write_changelog(${WORK}/dates "${weekday}, ${date}")
  kelb_changelog_time(${WORK}/dates/doc/changelog got)
  expect("changelog dated ${date}" "${got}" "${wanted}")
endforeach()

# A repository whose commit is at 1500000000, a tree without git inside it,
# and one unpacked from a source archive, whose COMMIT file names the time of
# its commit.
date_of("02 Mar 2024 10:20:30 +0000" weekday changelog_time)
set(changelog_date "${weekday}, 02 Mar 2024 10:20:30 +0000")
set(repository ${WORK}/repository)
set(unpacked ${repository}/unpacked)
write_changelog(${repository} "${changelog_date}")
write_changelog(${unpacked} "${changelog_date}")
set(archive ${repository}/archive)
write_changelog(${archive} "${changelog_date}")
file(WRITE ${archive}/COMMIT "0123abcd\n1400000000\n")
find_package(Git REQUIRED)
set(ENV{GIT_COMMITTER_DATE} "@1500000000 +0000")
foreach(step IN ITEMS "init --quiet" "add doc" "-c user.name=kelb -c user.email=m@example.org commit --quiet -m entry")
  separate_arguments(arguments UNIX_COMMAND "${step}")
  execute_process(COMMAND ${GIT_EXECUTABLE} ${arguments} WORKING_DIRECTORY ${repository} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# SOURCE_DATE_EPOCH, folder: time, origin.
set(cases
  "1234567890|${repository}|1234567890|SOURCE_DATE_EPOCH"
  "|${repository}|1500000000|the commit"
  "|${unpacked}|${changelog_time}|doc/changelog"
  "|${archive}|1400000000|COMMIT"
  "1234567890|${archive}|1234567890|SOURCE_DATE_EPOCH"
  "1234567890|${unpacked}|1234567890|SOURCE_DATE_EPOCH")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 epoch)
  list(GET fields 1 folder)
  list(GET fields 2 wanted_time)
  list(GET fields 3 wanted_origin)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  kelb_build_time(${folder} time origin)
  expect("time of ${folder} with SOURCE_DATE_EPOCH=\"${epoch}\"" "${time}" "${wanted_time}")
  expect("origin of ${folder} with SOURCE_DATE_EPOCH=\"${epoch}\"" "${origin}" "${wanted_origin}")
endforeach()
