# Writes the manual page of one build from the shared source: the blocks of
# the other system and processors left out, and the code addresses that line
# 1 of a report can name filled in from the description of the very binary
# that the page ships with (cmake/ImageDescription.cmake).
#   cmake -DSOURCE=kelb.1.in -DSYSTEM=linux|windows -DPROCESSOR=x86_64|aarch64|ppc64le|s390x|riscv64|i386
#         -DPROCESSOR_NAME=x86-64|arm64|ppc64el|s390x|riscv64|i386 -DPROJECT_VERSION=...
#         -DDESCRIPTION=kelb.symbols
#         -DCONTACT_FILE=contact.txt -DPAGE=kelb.1 -P render_manual.cmake
# The page depends on the source, the binary and where defects go only.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/fill_placeholders.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ScriptArguments.cmake)
kelb_require_arguments(SOURCE SYSTEM PROCESSOR PROCESSOR_NAME PROJECT_VERSION DESCRIPTION CONTACT_FILE PAGE)

# --- one system's and one processor's text -----------------------------------
# A block runs from a line '.\" {<name>}' to a line '.\" {end}', and is kept
# when it names the build's system (linux, windows), its processor (x86_64,
# aarch64, ppc64le, s390x, riscv64, i386) or x86 for either x86 processor;
# the marker lines go in every case.
set(block_names linux windows x86 x86_64 i386 aarch64 ppc64le s390x riscv64)
set(kept_blocks ${SYSTEM} ${PROCESSOR})
if(PROCESSOR MATCHES "^(x86_64|i386)$")
  list(APPEND kept_blocks x86)
endif()
file(READ "${SOURCE}" rest)
set(marker_start ".\\\" {")
set(block_end ".\\\" {end}\n")
set(page "")
while(TRUE)
  string(FIND "${rest}" "${marker_start}" at)
  if(at EQUAL -1)
    string(APPEND page "${rest}")
    break()
  endif()
  string(SUBSTRING "${rest}" 0 ${at} before)
  string(APPEND page "${before}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  if(rest MATCHES "^\\.\\\\\" {([a-z0-9_]+)}\n" AND NOT CMAKE_MATCH_1 STREQUAL "end")
    set(block_system ${CMAKE_MATCH_1})
    if(NOT block_system IN_LIST block_names)
      message(FATAL_ERROR "${SOURCE}: a block for ${block_system}, which is none of ${block_names}")
    endif()
  else()
    string(SUBSTRING "${rest}" 0 40 context)
    message(FATAL_ERROR "${SOURCE}: a marker that opens no block: ${context}")
  endif()
  string(LENGTH "${CMAKE_MATCH_0}" marker_length)
  string(SUBSTRING "${rest}" ${marker_length} -1 rest)
  string(FIND "${rest}" "${block_end}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${SOURCE}: the ${block_system} block has no end")
  endif()
  string(SUBSTRING "${rest}" 0 ${end} block)
  if(block_system IN_LIST kept_blocks)
    string(APPEND page "${block}")
  endif()
  string(LENGTH "${block_end}" end_length)
  math(EXPR after "${end} + ${end_length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endwhile()

# --- the addresses ----------------------------------------------------------
# Eight upper-case hexadecimal digits, as a report prints an address.
function(report_form variable hex)
  string(TOUPPER "${hex}" hex)
  string(LENGTH "${hex}" length)
  math(EXPR padding "8 - ${length}")
  string(REPEAT "0" ${padding} zeros)
  set(${variable} "${zeros}${hex}" PARENT_SCOPE)
endfunction()

# The check sites of each kind in the driver's order, and the driver's return
# address into the entry routine (line 4 of each report), from the binary's
# description (cmake/ImageDescription.cmake).
file(STRINGS "${DESCRIPTION}" described)
set(CHECK_IO_sites "")
set(RAISE_RANGE_ERROR_sites "")
set(frame_address "")
foreach(line IN LISTS described)
  if(line MATCHES "^site ([A-Z_]+) [0-9]+ ([0-9a-f]+) ")
    report_form(address ${CMAKE_MATCH_2})
    list(APPEND ${CMAKE_MATCH_1}_sites ${address})
  elseif(line MATCHES "^entry_return ([0-9a-f]+)$")
    report_form(frame_address ${CMAKE_MATCH_1})
  endif()
endforeach()
if(frame_address STREQUAL "")
  message(FATAL_ERROR "${DESCRIPTION} gives no return address of the entry routine")
endif()

# What failed at each check, in the driver's order. Closing kelb.in has a
# check too, but it never fires: nothing can be pending there, and the
# close's own result is not looked at.
set(check_io_checks
  "open-input|opening \\fIkelb.in\\fP"
  "first-line|reading the item count and the cost limit from the first line of \\fIkelb.in\\fP"
  "item-line|reading an item value from \\fIkelb.in\\fP"
  "close-input|"
  "open-output|creating \\fIkelb.out\\fP"
  "count-line|writing the count, line 1 of \\fIkelb.out\\fP (only where \\fIkelb.out\\fP is a device, which takes each line at once)"
  "cost-line|writing the cost, line 2 of \\fIkelb.out\\fP (a device, as above)"
  "close-output|closing \\fIkelb.out\\fP, which writes both lines to a file")
set(range_error_checks
  "item-count|the item count is below 0 or above 5000"
  "no-entry|no count from 0 to the item count has a cost within the limit (a negative limit)")

set(table "")
function(add_rows sites checks)
  list(LENGTH sites site_count)
  list(LENGTH checks check_count)
  if(NOT site_count EQUAL check_count)
    message(FATAL_ERROR "${DESCRIPTION}: ${site_count} checks where the manual names ${check_count}: ${sites}")
  endif()
  math(EXPR last "${site_count} - 1")
  foreach(i RANGE ${last})
    list(GET sites ${i} address)
    list(GET checks ${i} check)
    string(REGEX MATCH "^([^|]*)[|](.*)$" check "${check}")
    if(CMAKE_MATCH_2 STREQUAL "")
      continue()
    endif()
    string(APPEND table ".\\\" check ${CMAKE_MATCH_1}\n.TP\n.B 0x${address}\n${CMAKE_MATCH_2}\n")
  endforeach()
  set(table "${table}" PARENT_SCOPE)
endfunction()
add_rows("${CHECK_IO_sites}" "${check_io_checks}")
add_rows("${RAISE_RANGE_ERROR_sites}" "${range_error_checks}")
string(APPEND table ".\\\" check frame\n.TP\n.B 0x${frame_address}\n"
                    "the driver's return address into the entry routine, on line 4 of the report of each check above\n")

# The example report: an item line that fails.
list(GET CHECK_IO_sites 2 item_address)

# The table's rows stand on lines of their own, in place of its line.
string(REGEX REPLACE "\n$" "" CHECK_ADDRESSES "${table}")
set(ITEM_LINE_ADDRESS ${item_address})
set(FRAME_ADDRESS ${frame_address})

# --- where to report a defect -----------------------------------------------
# The build's KELB_PACKAGE_CONTACT, as roff text in bold: each hyphen a minus
# sign, so that the address copies from the page as it is, and on one line.
# A build that names none (an empty file) sends the reader to whoever
# supplied it.
file(READ "${CONTACT_FILE}" contact)
string(STRIP "${contact}" contact)
if(contact STREQUAL "")
  set(DEFECT_RECIPIENT "whoever supplied this build of\n.BR kelb ,\nwhich names no contact of its own,")
else()
  string(REPLACE "\\" "\\e" contact "${contact}")
  string(REPLACE "-" "\\-" contact "${contact}")
  string(REPLACE "\"" "\\(dq" contact "${contact}")
  string(REPLACE " " "\\ " contact "${contact}")
  set(DEFECT_RECIPIENT ".B ${contact}")
endif()
kelb_fill_placeholders(page "${SOURCE}")
file(WRITE "${PAGE}" "${page}")
