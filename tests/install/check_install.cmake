# Installs the build into a fresh prefix (and once more stripped) and checks that the program, its
# manual page and its documents land where users look for them; runs the
# installed kelb on the cases the manual page describes; renders the page when
# man is there, fails on any warning it prints, checks that it names this
# build's contact for defects (or, with none, no address), and runs the page's own printf, od, iconv, awk
# and sed recipes, its ways to read kelb.out in a shell and to read kelb's
# version line, and its many-job forms as printed.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DMAN_PAGE=... -DCONTACT_FILE=... -DVERSION=...
#         -P check_install.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(BUILD_DIR PREFIX MAN_PAGE CONTACT_FILE VERSION)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)

# With --strip the installed kelb is stripped, whichever compiler built it
# (file says so where it is installed), and a strip that fails fails the
# install.
set(stripped "${PREFIX}-stripped")
file(REMOVE_RECURSE "${stripped}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${stripped}" --strip OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
find_program(FILE_PROGRAM file)
if(FILE_PROGRAM)
  foreach(binary "${stripped}/bin/kelb" "${PREFIX}/bin/kelb")
    execute_process(COMMAND "${FILE_PROGRAM}" -b "${binary}" OUTPUT_VARIABLE kind COMMAND_ERROR_IS_FATAL ANY)
    string(FIND "${kind}" ", stripped" at)
    if(binary STREQUAL "${PREFIX}/bin/kelb" AND NOT at EQUAL -1)
      message(FATAL_ERROR "cmake --install without --strip left kelb stripped: ${kind}")
    elseif(NOT binary STREQUAL "${PREFIX}/bin/kelb" AND at EQUAL -1)
      message(FATAL_ERROR "cmake --install --strip left kelb unstripped: ${kind}")
    endif()
  endforeach()
else()
  message(STATUS "file not found: whether --strip strips is not checked")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -DCMAKE_INSTALL_DO_STRIP=1 "-DCMAKE_INSTALL_PREFIX=${stripped}" -DKELB_STRIP=false
                        -P "${BUILD_DIR}/cmake_install.cmake"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
# CMake wraps the message at spaces.
string(REGEX REPLACE "[ \n]+" " " flat_errors "${errors}")
if(result EQUAL 0 OR NOT flat_errors MATCHES "the installed kelb is not stripped")
  message(FATAL_ERROR "an install whose strip fails ended with ${result}:\n${errors}")
endif()
file(REMOVE_RECURSE "${stripped}")

set(installed_page "${PREFIX}/share/man/man1/kelb.1.gz")
foreach(installed bin/kelb share/man/man1/kelb.1.gz share/doc/kelb/copyright share/doc/kelb/changelog.gz)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
# The lintian override belongs to the .deb alone.
file(GLOB_RECURSE strays RELATIVE "${PREFIX}" "${PREFIX}/share/lintian/*")
if(strays)
  message(FATAL_ERROR "installed by hand, though only the package needs them: ${strays}")
endif()
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND "${GZIP}" -dc "${installed_page}" OUTPUT_VARIABLE unpacked RESULT_VARIABLE result)
file(READ "${MAN_PAGE}" source_page)
if(NOT result EQUAL 0 OR NOT unpacked STREQUAL source_page)
  message(FATAL_ERROR "${installed_page} does not unpack to ${MAN_PAGE}")
endif()

# file(READ) and execute_process drop carriage returns: bytes are read as hex.
function(read_bytes path variable)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" length)
  set(text "")
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 2 byte)
    math(EXPR code "0x${byte}")
    string(ASCII ${code} char)
    string(APPEND text "${char}")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The cases the manual page states, run by the installed kelb in a fresh
# directory: kelb.in bytes, arguments, then either the bytes of kelb.out or
# "fails: " and line 2 of the report.
set(kelb "${PREFIX}/bin/kelb")
set(work "${PREFIX}-run")
function(expect_run name input arguments expected)
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  file(WRITE "${work}/kelb.in" "${input}")
  execute_process(COMMAND "${kelb}" ${arguments} WORKING_DIRECTORY "${work}"
                  RESULT_VARIABLE status OUTPUT_FILE "${work}/report" ERROR_VARIABLE errors)
  read_bytes("${work}/report" report)
  set(got "")
  if(EXISTS "${work}/kelb.out")
    read_bytes("${work}/kelb.out" got)
  endif()
  if(expected MATCHES "^fails: (.*)")
    string(REPLACE "\r\n" ";" lines "${report}")
    list(LENGTH lines count)
    set(line2 "")
    if(count GREATER 1)
      list(GET lines 1 line2)
    endif()
    if(NOT status EQUAL 217 OR NOT line2 STREQUAL CMAKE_MATCH_1 OR NOT count EQUAL 6 OR EXISTS "${work}/kelb.out")
      message(FATAL_ERROR "${name}: expected exit 217 with \"${CMAKE_MATCH_1}\" and no kelb.out, "
                          "got exit ${status}, report:\n${report}")
    endif()
  elseif(NOT status EQUAL 0 OR NOT report STREQUAL "" OR NOT errors STREQUAL "" OR NOT got STREQUAL expected)
    message(FATAL_ERROR "${name}: expected exit 0 and kelb.out \"${expected}\", "
                        "got exit ${status}, kelb.out \"${got}\", output:\n${report}${errors}")
  endif()
endfunction()

string(REPEAT "0" 300 zeros)
string(ASCII 239 187 191 byte_order_mark)
string(ASCII 26 ctrl_z)
set(example "3 5\r\n2\r\n1\r\n3\r\n")
expect_run("worked example" "${example}" "" "2\r\n3\r\n")
expect_run("arguments are ignored" "${example}" "--help" "2\r\n3\r\n")
expect_run("count and limit on lines of their own" "3\r\n\r\n5\r\n2\r\n1\r\n3\r\n" "" "2\r\n3\r\n")
expect_run("one item missing, file ends after the line end" "3 5\r\n2\r\n1\r\n" "" "fails: EINOUTERROR : Invalid input")
expect_run("one item missing, file ends inside the line" "3 5\r\n2\r\n1  " "" "fails: EINOUTERROR : Invalid input")
expect_run("one item missing, an empty line follows" "3 5\r\n2\r\n1\r\n\r\n" "" "3\r\n3\r\n")
expect_run("one item missing, a line of blanks follows" "3 5\r\n2\r\n1\r\n \t " "" "3\r\n3\r\n")
expect_run("two items missing, an empty line follows" "3 5\r\n2\r\n\r\n" "" "fails: EINOUTERROR : Invalid input")
expect_run("a token ends after 255 bytes" "1 5\r\n${zeros}2\r\n" "" "1\r\n0\r\n")
expect_run("the two parts of a long token" "${zeros}1\r\n9\r\n4\r\n" "" "0\r\n0\r\n")
expect_run("a byte-order mark" "${byte_order_mark}${example}" "" "fails: EINOUTERROR : Invalid input")
expect_run("Ctrl-Z belongs to a token" "3 5\r\n2\r\n1${ctrl_z}\r\n3\r\n" "" "fails: EINOUTERROR : Invalid input")

# The worked example in UTF-16 with its mark, as printf writes it (a CMake
# string holds no NUL): kelb reads bytes, so its first line is invalid.
set(utf16_example "'\\377\\3763\\000 \\0005\\000\\r\\000\\n\\0002\\000\\r\\000\\n\\0001\\000\\r\\000\\n\\0003\\000\\r\\000\\n\\000'")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
execute_process(COMMAND sh -c "printf ${utf16_example} > kelb.in && exec \"$1\"" sh "${kelb}" WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE status OUTPUT_VARIABLE report)
if(NOT status EQUAL 217 OR NOT report MATCHES "^An unhandled exception occurred at 0x[0-9A-F]+ :\r?\nEINOUTERROR : Invalid input")
  message(FATAL_ERROR "UTF-16 kelb.in: expected exit 217 with Invalid input, got exit ${status}, report:\n${report}")
endif()

find_program(MAN man)
find_program(GROFF groff)
find_program(COL col)
if(NOT MAN OR NOT GROFF OR NOT COL)
  message(STATUS "man, groff or col not found: the page's rendering and recipes not checked")
  file(REMOVE_RECURSE "${PREFIX}")
  return()
endif()
execute_process(COMMAND "${MAN}" --warnings -l "${MAN_PAGE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT page MATCHES "EXIT STATUS")
  message(FATAL_ERROR "man -l ${MAN_PAGE} failed (${result}):\n${warnings}")
endif()

# The recipes as a reader copies them from a UTF-8 terminal.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LANG=C.UTF-8 MANWIDTH=100 "${MAN}" -l "${MAN_PAGE}"
                COMMAND "${COL}" -bx OUTPUT_VARIABLE page)
function(page_command pattern variable)
  string(REGEX MATCH "${pattern}" found "${page}")
  if(found STREQUAL "")
    message(FATAL_ERROR "the manual page shows no command matching ${pattern}")
  endif()
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()
function(run_in_work command expected)
  execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY "${work}"
                  RESULT_VARIABLE status OUTPUT_FILE "${work}/output" ERROR_VARIABLE errors)
  read_bytes("${work}/output" output)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${command}\nexpected \"${expected}\", got status ${status}:\n${output}${errors}")
  endif()
endfunction()
page_command("printf '3 5[^']*' > kelb\\.in" write_example)
page_command("awk 'BEGIN { RS[^']*re = [^']*' kelb\\.in" find_line)
page_command("awk 'BEGIN { RS[^']*n\\+\\+[^']*' kelb\\.in" count_items)
page_command("sed -i '1s/[^']*' kelb\\.in" remove_mark)
page_command("od -An -tx1 -N4 kelb\\.in" first_bytes)
page_command("iconv -f UTF-16 [^\n]*" convert_utf16)
page_command("#!/bin/sh\n[^\n]*kelb-jobs\\.sh DIRECTORY[^\n]*\n([^\n]*\n)*[^\n]*exit \"\\$failed\"" jobs_script)
page_command("count=\\$\\(head -n 1 kelb\\.out [^\n]*" first_line_count)
page_command("cr=\\$\\(printf '\\\\r'\\)\n[^\n]*< kelb\\.out" read_both_lines)
page_command("grep -aoE 'kelb [^']*' \"\\$\\(command -v kelb\\)\"" version_line)
page_command("find jobs -mindepth 1 -maxdepth 1 -type d -print0 \\|\n[^\n]*> status\\.txt" jobs_at_once)
# Where a defect goes: this build's contact, which copies from the page as it
# is (its hyphens ASCII ones); where it names none, whoever supplied it, and
# no address at all.
file(READ "${CONTACT_FILE}" contact)
string(STRIP "${contact}" contact)
string(REGEX REPLACE "[ \n]+" " " flat_page "${page}")
if(contact STREQUAL "")
  string(FIND "${flat_page}" "Report it to whoever supplied this build of kelb, which names no contact of its own" at)
  if(at EQUAL -1 OR flat_page MATCHES "[A-Za-z0-9._-]+@[A-Za-z0-9-]+\\.[A-Za-z0-9.-]+")
    message(FATAL_ERROR "the manual page of a build without a contact names ${CMAKE_MATCH_0} or does not send "
                        "defects to whoever supplied it")
  endif()
else()
  string(FIND "${page}" "${contact}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not name ${contact} for defects")
  endif()
endif()

file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
run_in_work("${write_example}" "")
read_bytes("${work}/kelb.in" written)
if(NOT written STREQUAL example)
  message(FATAL_ERROR "the page's printf writes \"${written}\", not the worked example")
endif()
# Line 1 with a byte-order mark, a bad item on line 4 and another after an
# empty line, with every kind of line end.
file(WRITE "${work}/kelb.in" "${byte_order_mark}4 9\r\n2\n\$1F\r1.5\r\n\r\n&7\n%102 x\n-3 l\n")
run_in_work("${find_line}" "1: ${byte_order_mark}4 9\n4: 1.5\n7: %102 x\n")
run_in_work("${count_items}" "6\n")
run_in_work("${remove_mark}" "")
run_in_work("${find_line}" "4: 1.5\n7: %102 x\n")

# The first bytes of UTF-16, and its conversion to the worked example.
run_in_work("printf ${utf16_example} > kelb.in" "")
run_in_work("${first_bytes}" " ff fe 33 00\n")
run_in_work("${convert_utf16}" "")
read_bytes("${work}/kelb.in" converted)
if(NOT converted STREQUAL example)
  message(FATAL_ERROR "the page's iconv makes \"${converted}\" of UTF-16, not the worked example")
endif()

# Many jobs at once, with the page's kelb-jobs.sh: every directory below jobs
# gets its report.txt and its line in status.txt, one without kelb.in too.
function(prepare_jobs)
  file(REMOVE_RECURSE "${work}")
  file(WRITE "${work}/kelb-jobs.sh" "${jobs_script}\n")
  file(WRITE "${work}/jobs/monday/kelb.in" "${example}")
  file(WRITE "${work}/jobs/tuesday/kelb.in" "3 5\r\n2\r\n1\r\n")
  file(WRITE "${work}/jobs/wednesday/notes.txt" "no kelb.in here\n")
endfunction()
function(expect_jobs command)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PATH=${PREFIX}/bin:/usr/bin:/bin" sh -c "${command}"
                  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(STRINGS "${work}/status.txt" lines)
  list(SORT lines)
  set(expected "0 jobs/monday" "217 jobs/tuesday" "217 jobs/wednesday")
  # xargs ends with 123 when a command it ran failed.
  if(NOT status EQUAL 123 OR NOT errors STREQUAL "" OR NOT lines STREQUAL expected)
    message(FATAL_ERROR "${command}\nexpected status.txt \"${expected}\", got status ${status}:\n${lines}\n${errors}")
  endif()
  read_bytes("${work}/jobs/monday/report.txt" report)
  read_bytes("${work}/jobs/monday/kelb.out" answer)
  if(NOT report STREQUAL "" OR NOT answer STREQUAL "2\r\n3\r\n")
    message(FATAL_ERROR "${command}\nmonday's report.txt is \"${report}\" and kelb.out \"${answer}\"")
  endif()
  read_bytes("${work}/jobs/tuesday/report.txt" report)
  if(NOT report MATCHES "^An unhandled exception occurred at 0x[0-9A-F]+ :\r\nEINOUTERROR : Invalid input\r\n")
    message(FATAL_ERROR "${command}\ntuesday's report.txt is \"${report}\"")
  endif()
  read_bytes("${work}/jobs/wednesday/report.txt" report)
  if(NOT report MATCHES "^An unhandled exception occurred at 0x[0-9A-F]+ :\r\nEINOUTERROR : File not found\r\n")
    message(FATAL_ERROR "${command}\nwednesday's report.txt is \"${report}\"")
  endif()
endfunction()
# kelb.out read in a shell, as the page shows: the numbers without their CR.
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(WRITE "${work}/kelb.in" "${example}")
execute_process(COMMAND "${kelb}" WORKING_DIRECTORY "${work}" RESULT_VARIABLE status)
run_in_work("${first_line_count}; [ \"\$count\" -eq 2 ] && echo \"\$count\"" "2\n")
run_in_work("${read_both_lines}; echo \"\$count,\$cost\"" "2,3\n")

# The version line, read as the page shows from the kelb on the PATH: the
# line the build wrote when it linked kelb (tests/package/version_line_test.cmake
# checks which commit that names).
file(STRINGS "${BUILD_DIR}/src/version_line.cpp" written REGEX "kelb [0-9.]+, commit ")
if(NOT written MATCHES "\\\\n(kelb ${VERSION}, commit ([0-9a-f]+(-modified)?|unknown))\\\\n")
  message(FATAL_ERROR "${BUILD_DIR}/src/version_line.cpp holds no version line for ${VERSION}: ${written}")
endif()
set(expected_line "${CMAKE_MATCH_1}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PATH=${PREFIX}/bin:/usr/bin:/bin" sh -c "${version_line}"
                RESULT_VARIABLE status OUTPUT_VARIABLE line ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT line STREQUAL "${expected_line}\n")
  message(FATAL_ERROR "${version_line}\nprints \"${line}\" (status ${status}), not \"${expected_line}\"\n${errors}")
endif()

prepare_jobs()
expect_jobs("${jobs_at_once}")
file(REMOVE_RECURSE "${work}")
file(REMOVE_RECURSE "${PREFIX}")
