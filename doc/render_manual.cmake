# Writes the manual page of one build from the shared source: the blocks of
# the other system left out, and the code addresses that line 1 of a report
# can name filled in from the very binary that the page ships with.
#   cmake -DSOURCE=kelb.1.in -DSYSTEM=linux|windows -DPROCESSOR=x86_64|aarch64|ppc64le|s390x|riscv64|i386
#         -DPROCESSOR_NAME=x86-64|arm64|ppc64el|s390x|riscv64|i386 -DPROJECT_VERSION=...
#         -DBINARY=... -DOBJDUMP=... -DADDR2LINE=... -DSYMBOL_PREFIX=...
#         -DCONTACT_FILE=contact.txt -DPAGE=kelb.1 -P render_manual.cmake
# The page depends on the source, the binary and where defects go only.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/fill_placeholders.cmake)
foreach(variable SOURCE SYSTEM PROCESSOR PROCESSOR_NAME PROJECT_VERSION BINARY OBJDUMP ADDR2LINE PAGE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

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
function(tool_output variable)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${errors}")
  endif()
  set(${variable} "${output}" PARENT_SCOPE)
endfunction()

# Eight upper-case hexadecimal digits, as a report prints an address.
function(report_form variable hex)
  string(TOUPPER "${hex}" hex)
  string(LENGTH "${hex}" length)
  math(EXPR padding "8 - ${length}")
  string(REPEAT "0" ${padding} zeros)
  set(${variable} "${zeros}${hex}" PARENT_SCOPE)
endfunction()

# A call as each processor's disassembly writes it: x86's call, arm64's bl
# (direct) and blr (through a register), ppc64le's bl and bctrl, s390x's
# brasl and basr, riscv64's jal and jalr; a call on ppc64le may name the
# callee's local entry, a few bytes into it.
set(call_instruction "^(call[a-z]*|bl|blr|bctrl|brasl|basr|jal|jalr)([ \t]|$)")

# The return address of each call of the callees in the function, which is
# what a report prints for a check there: "callee address" pairs. A fourth
# argument names the instruction the function ends at, for a function whose
# symbol may be the last one before code of others (lld keeps no symbols of
# the C run-time's local functions, which objdump then disassembles as part
# of it).
function(call_returns variable function callees)
  tool_output(code "${OBJDUMP}" -d --no-show-raw-insn "--disassemble=${SYMBOL_PREFIX}${function}" "${BINARY}")
  string(REGEX MATCHALL "[^\n]+" lines "${code}")
  set(pending "")
  set(found "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^ *([0-9a-f]+):\t(.*)$")
      continue()
    endif()
    set(address ${CMAKE_MATCH_1})
    set(instruction "${CMAKE_MATCH_2}")
    if(pending)
      list(APPEND found "${pending} ${address}")
    endif()
    set(pending "")
    if(ARGC GREATER 3 AND instruction MATCHES "^${ARGV3}")
      break()
    endif()
    if(instruction MATCHES "${call_instruction}" AND instruction MATCHES "<${SYMBOL_PREFIX}(${callees})(\\+0x[0-9a-f]+)?>$")
      set(pending ${CMAKE_MATCH_1})
    elseif(instruction MATCHES "${call_instruction}" AND callees STREQUAL "")
      set(pending indirect)
    endif()
  endforeach()
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()

set(check_io _ZN4kelb7checkIoEv)
set(range_error _ZN4kelb15raiseRangeErrorEv)
call_returns(calls _ZN4kelb9runDriverEv "${check_io}|${range_error}")

# Each call's source line, so that the checks can be named in the driver's
# order: "line address" per callee, sorted by line.
set(check_io_sites "")
set(range_error_sites "")
foreach(call IN LISTS calls)
  separate_arguments(call)
  list(GET call 0 callee)
  list(GET call 1 address)
  math(EXPR call_address "0x${address} - 1" OUTPUT_FORMAT HEXADECIMAL)
  tool_output(location "${ADDR2LINE}" -e "${BINARY}" ${call_address})
  if(NOT location MATCHES ":([0-9]+)")
    # The build always asks for a line table (-g1 in CMakeLists.txt).
    message(FATAL_ERROR "no source line for ${call_address} in ${BINARY}: ${location} "
                        "(the binary has no line table: were its objects compiled with -g0?)")
  endif()
  report_form(address ${address})
  if(callee STREQUAL check_io)
    list(APPEND check_io_sites "${CMAKE_MATCH_1} ${address}")
  else()
    list(APPEND range_error_sites "${CMAKE_MATCH_1} ${address}")
  endif()
endforeach()
list(SORT check_io_sites COMPARE NATURAL)
list(SORT range_error_sites COMPARE NATURAL)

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
    message(FATAL_ERROR "${BINARY}: ${site_count} checks where the manual names ${check_count}: ${sites}")
  endif()
  math(EXPR last "${site_count} - 1")
  foreach(i RANGE ${last})
    list(GET sites ${i} site)
    list(GET checks ${i} check)
    string(REGEX REPLACE "^[0-9]+ " "" address "${site}")
    string(REGEX MATCH "^([^|]*)[|](.*)$" check "${check}")
    if(CMAKE_MATCH_2 STREQUAL "")
      continue()
    endif()
    string(APPEND table ".\\\" check ${CMAKE_MATCH_1}\n.TP\n.B 0x${address}\n${CMAKE_MATCH_2}\n")
  endforeach()
  set(table "${table}" PARENT_SCOPE)
endfunction()
add_rows("${check_io_sites}" "${check_io_checks}")
add_rows("${range_error_sites}" "${range_error_checks}")

# The driver's return address into the entry routine: line 4 of each report.
# The routine ends at the instruction after its call that stops it: ud2, udf
# on arm64, trap on ppc64le, lpswe on s390x, ebreak on riscv64.
call_returns(entry_calls enterWithNullFrameLink "" "(ud2|udf|trap|lpswe|ebreak)")
list(LENGTH entry_calls entry_call_count)
if(NOT entry_call_count EQUAL 1)
  message(FATAL_ERROR "enterWithNullFrameLink in ${BINARY} makes ${entry_call_count} calls, not 1")
endif()
string(REGEX REPLACE "^indirect " "" frame_address "${entry_calls}")
report_form(frame_address ${frame_address})
string(APPEND table ".\\\" check frame\n.TP\n.B 0x${frame_address}\n"
                    "the driver's return address into the entry routine, on line 4 of the report of each check above\n")

# The example report: an item line that fails.
list(GET check_io_sites 2 item_site)
string(REGEX REPLACE "^[0-9]+ " "" item_address "${item_site}")

# The table's rows stand on lines of their own, in place of its line.
string(REGEX REPLACE "\n$" "" CHECK_ADDRESSES "${table}")
set(ITEM_LINE_ADDRESS ${item_address})
set(FRAME_ADDRESS ${frame_address})

# --- where to report a defect -----------------------------------------------
# The build's KELB_PACKAGE_CONTACT, as roff text in bold: each hyphen a minus
# sign, so that the address copies from the page as it is, and on one line.
# A build that names none (an empty file) sends the reader to whoever
# supplied it.
if(NOT DEFINED CONTACT_FILE)
  message(FATAL_ERROR "CONTACT_FILE is not set")
endif()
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
