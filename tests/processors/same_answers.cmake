# kelb of another Linux processor against the build machine's (x86-64) on
# every input of the fuzz corpora: the same exit code, the same kelb.out
# bytes (or the same untouched earlier file) and the same standard output
# byte for byte but for the code addresses, which are each build's own (the
# report's line 1 and its trace lines, eight hexadecimal digits after 0x).
# On a big-endian processor this is the test of every byte-order assumption
# between kelb.in and kelb.out.
#   cmake -DKELB=<kelb under test> -DREFERENCE=<answers of the x86-64 kelb>
#         -DCORPORA=fuzz/corpus -DWORK=<folder> -P same_answers.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(KELB REFERENCE CORPORA WORK)

# The answers of the kelb under test, as the reference's were written.
set(answers ${WORK}/answers)
execute_process(COMMAND ${CMAKE_COMMAND} -DKELB=${KELB} -DCORPORA=${CORPORA} -DOUT=${answers}
                        -P ${CMAKE_CURRENT_LIST_DIR}/../kit/linux_answers.cmake
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the answers of ${KELB} could not be written")
endif()

file(GLOB inputs LIST_DIRECTORIES false RELATIVE "${CORPORA}" "${CORPORA}/*/*")
set(differences "")
set(compared 0)
foreach(input IN LISTS inputs)
  foreach(part exit kelb.out stdout)
    file(READ "${REFERENCE}/${input}/${part}" expected HEX)
    file(READ "${answers}/${input}/${part}" actual HEX)
    if(part STREQUAL "stdout")
      # "0x" and eight upper-case hexadecimal digits, in hex: 30 78 then
      # eight bytes of 30-39 or 41-46.
      set(address "3078((3[0-9]|4[1-6])(3[0-9]|4[1-6])(3[0-9]|4[1-6])(3[0-9]|4[1-6])(3[0-9]|4[1-6])(3[0-9]|4[1-6])(3[0-9]|4[1-6])(3[0-9]|4[1-6]))")
      string(REGEX REPLACE "${address}" "3078<address>" expected "${expected}")
      string(REGEX REPLACE "${address}" "3078<address>" actual "${actual}")
    endif()
    if(NOT actual STREQUAL expected)
      string(APPEND differences "  ${input}: ${part}\n")
    endif()
  endforeach()
  math(EXPR compared "${compared} + 1")
endforeach()
if(compared EQUAL 0)
  message(FATAL_ERROR "no input in ${CORPORA}")
endif()
if(NOT differences STREQUAL "")
  message(FATAL_ERROR "${KELB} answers otherwise than the x86-64 kelb (${REFERENCE}) on:\n${differences}")
endif()
message(STATUS "${compared} inputs: the same answers as the x86-64 kelb")
