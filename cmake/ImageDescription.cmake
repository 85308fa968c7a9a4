# What the build reads back from a built image with binutils, once for all
# that need it: the manual's address table (doc/render_manual.cmake), the
# test kit (kit/data) and the tests (tests/support/symbols.h). Included, it
# defines kelb_describe_image; with -P it writes one description:
#   cmake -DIMAGE=... -DPROCESSOR=<a row below> -DNAMES=name,name... -DDRIVER=ON|OFF -DOBJDUMP=...
#         -DNM=... -DADDR2LINE=... -DSYMBOL_PREFIX=_ -DOUT=... -P ImageDescription.cmake
# Its lines, numbers in hexadecimal:
#   symbol <name> <start> <size>   each of NAMES (mangled, without the prefix)
#   section .text <start> <size>
#   site <call> <n> <address> <file:line>
#                                  with DRIVER: the n-th (0-based) call of CHECK_IO or
#                                  RAISE_RANGE_ERROR in the driver's source, its address
#                                  the call's return address, which a report prints
#   entry_return <address>         with DRIVER: the return address of the entry
#                                  routine's one call, a report's frame line

# Where a build writes its images' descriptions, as <file name>.symbols.
set(KELB_IMAGE_DESCRIPTIONS ${PROJECT_BINARY_DIR}/images)

# The command that writes the target's description to out, with binutils
# also in a clang build (whose own tools print otherwise); 32-bit Windows
# puts an underscore before every C and C++ name.
function(kelb_describe_image target out names driver)
  set(tools)
  foreach(tool OBJDUMP NM ADDR2LINE)
    set(program ${CMAKE_${tool}})
    if(program MATCHES "llvm-")
      string(TOLOWER ${tool} name)
      find_program(KELB_GNU_${tool} ${name} REQUIRED)
      set(program ${KELB_GNU_${tool}})
    endif()
    list(APPEND tools -D${tool}=${program})
  endforeach()
  string(REPLACE ";" "," names "${names}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:${target}> -DPROCESSOR=${KELB_CPU} "-DNAMES=${names}"
            -DDRIVER=${driver} ${tools} -DSYMBOL_PREFIX=$<$<BOOL:${WIN32}>:_> -DOUT=${out}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${target} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Describing the image of ${target}")
endfunction()
if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptArguments.cmake)
kelb_require_arguments(IMAGE PROCESSOR OBJDUMP NM ADDR2LINE OUT)

# How each processor's disassembly reads: its call mnemonics (a regular
# expression), where a call's return address lies (next: at the next
# instruction; a number: that many bytes after the call), and the
# instruction that ends the entry routine, which never returns.
#   processor  call  return  entry's end
set(processors
  "x86_64 call next ud2"
  "i386 call next ud2"
  "aarch64 bl|blr next udf"
  "ppc64le bl|bctrl next trap"
  "s390x brasl|basr next lpswe"
  "riscv64 jal|jalr next ebreak")
list(FILTER processors INCLUDE REGEX "^${PROCESSOR} ")
if(NOT processors)
  message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} has no row for the processor ${PROCESSOR}")
endif()
string(REPLACE " " ";" row "${processors}")
list(GET row 1 call_mnemonic)
list(GET row 2 return_rule)
list(GET row 3 entry_end)

function(tool_output variable)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${errors}")
  endif()
  set(${variable} "${output}" PARENT_SCOPE)
endfunction()

# --- the symbols --------------------------------------------------------------
# nm gives an ELF function's size. A PE symbol table keeps none (nm gives 0),
# nor does a label: a function ends where the next function begins, and a
# label inside one (such as a probe's faulting instruction) where the next
# symbol does; objdump -t marks a COFF function as type 0x20.
tool_output(table "${OBJDUMP}" -t "${IMAGE}")
string(REGEX MATCHALL "\\(ty +20\\)[^\n]* [^ \n]+\n" functions "${table}")
list(TRANSFORM functions REPLACE "^.* ([^ \n]+)\n$" "\\1")
tool_output(symbols "${NM}" -n -S --defined-only "${IMAGE}")
string(REGEX MATCHALL "[0-9a-f]+ ([0-9a-f]+ )?[A-Za-z] [^\n]+" entries "${symbols}")
set(description "")
string(REPLACE "," ";" NAMES "${NAMES}")
foreach(wanted IN LISTS NAMES)
  set(start "")
  set(size "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^([0-9a-f]+) (([0-9a-f]+) )?. (.+)$" ignored "${entry}")
    set(address ${CMAKE_MATCH_1})
    set(listed_size "${CMAKE_MATCH_3}")
    set(name "${CMAKE_MATCH_4}")
    if(start STREQUAL "" AND name STREQUAL "${SYMBOL_PREFIX}${wanted}")
      set(start ${address})
      list(FIND functions "${name}" is_function)
      if(listed_size MATCHES "[1-9a-f]")
        math(EXPR size "0x${listed_size}" OUTPUT_FORMAT HEXADECIMAL)
        break()
      endif()
    elseif(NOT start STREQUAL "" AND address STRGREATER start)
      list(FIND functions "${name}" next_is_function)
      if(NOT next_is_function EQUAL -1 OR is_function EQUAL -1)
        math(EXPR size "0x${address} - 0x${start}" OUTPUT_FORMAT HEXADECIMAL)
        break()
      endif()
    endif()
  endforeach()
  if(size STREQUAL "")
    message(FATAL_ERROR "${IMAGE} has no symbol ${SYMBOL_PREFIX}${wanted}, or nothing after it")
  endif()
  string(APPEND description "symbol ${wanted} ${start} ${size}\n")
endforeach()

tool_output(headers "${OBJDUMP}" -h "${IMAGE}")
if(NOT headers MATCHES "\n *[0-9]+ \\.text +([0-9a-f]+) +([0-9a-f]+)")
  message(FATAL_ERROR "${IMAGE} has no .text section")
endif()
string(APPEND description "section .text ${CMAKE_MATCH_2} ${CMAKE_MATCH_1}\n")

# --- the calls ----------------------------------------------------------------
# Each call in the function, up to the instruction `end` if given, as
# "callee address return-address"; the callee of a call through a register
# is "indirect".
function(calls_in variable function end)
  tool_output(code "${OBJDUMP}" -d --no-show-raw-insn "--disassemble=${SYMBOL_PREFIX}${function}" "${IMAGE}")
  string(REGEX MATCHALL "[^\n]+" lines "${code}")
  set(pending "")
  set(found "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^ *([0-9a-f]+):\t(.*)$")
      continue()
    endif()
    set(address ${CMAKE_MATCH_1})
    set(instruction "${CMAKE_MATCH_2}")
    if(NOT pending STREQUAL "")
      list(APPEND found "${pending} ${address}")
      set(pending "")
    endif()
    if(NOT end STREQUAL "" AND instruction MATCHES "^${end}([ \t]|$)")
      break()
    elseif(instruction MATCHES "^(${call_mnemonic})([ \t]|$)")
      set(callee indirect)
      # A callee's name, maybe with the offset of a local entry point.
      if(instruction MATCHES "<${SYMBOL_PREFIX}([^>+]+)(\\+0x[0-9a-f]+)?>$")
        set(callee ${CMAKE_MATCH_1})
      endif()
      set(pending "${callee} ${address}")
      if(NOT return_rule STREQUAL "next")
        math(EXPR return_address "0x${address} + ${return_rule}" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" return_address "${return_address}")
        list(APPEND found "${pending} ${return_address}")
        set(pending "")
      endif()
    endif()
  endforeach()
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()

if(DRIVER)
  # Each call of the two checks in the driver, numbered in the order of the
  # source lines they stand on, which the build's line table gives (-g1 in
  # CMakeLists.txt).
  calls_in(driver_calls _ZN4kelb9runDriverEv "")
  foreach(check CHECK_IO:_ZN4kelb7checkIoEv RAISE_RANGE_ERROR:_ZN4kelb15raiseRangeErrorEv)
    string(REGEX MATCH "^(.+):(.+)$" ignored "${check}")
    set(macro ${CMAKE_MATCH_1})
    set(callee ${CMAKE_MATCH_2})
    set(by_line "")
    foreach(call IN LISTS driver_calls)
      string(REPLACE " " ";" call "${call}")
      list(GET call 0 called)
      list(GET call 1 call_address)
      list(GET call 2 return_address)
      if(called STREQUAL callee)
        tool_output(location "${ADDR2LINE}" -e "${IMAGE}" 0x${call_address})
        if(NOT location MATCHES "driver\\.cpp:([0-9]+)")
          message(FATAL_ERROR "no line of driver.cpp for the call at ${call_address} in ${IMAGE} (-g0?): ${location}")
        endif()
        list(APPEND by_line "${CMAKE_MATCH_1} ${return_address}")
      endif()
    endforeach()
    list(SORT by_line COMPARE NATURAL)
    set(ordinal 0)
    set(previous "")
    foreach(site IN LISTS by_line)
      string(REGEX MATCH "^([0-9]+) (.+)$" ignored "${site}")
      if(CMAKE_MATCH_1 STREQUAL previous)
        message(FATAL_ERROR "two calls of ${macro} at driver.cpp:${previous}: a check must have one address")
      endif()
      set(previous ${CMAKE_MATCH_1})
      string(APPEND description "site ${macro} ${ordinal} ${CMAKE_MATCH_2} driver.cpp:${CMAKE_MATCH_1}\n")
      math(EXPR ordinal "${ordinal} + 1")
    endforeach()
  endforeach()

  calls_in(entry_calls enterWithNullFrameLink "${entry_end}")
  list(LENGTH entry_calls count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "enterWithNullFrameLink in ${IMAGE} makes ${count} calls, not 1")
  endif()
  string(REGEX REPLACE "^.* " "" entry_return "${entry_calls}")
  string(APPEND description "entry_return ${entry_return}\n")
endif()

file(WRITE "${OUT}" "${description}")
