# Writes the Linux kelb's answers to every input of the fuzz corpora, which
# the Windows tests hold kelb.exe to where no Linux kelb runs: each input is
# run in a fresh folder that holds an earlier kelb.out, and its folder
# <corpus>/<input>/ keeps the exit code ("exit"), what went to standard
# output ("stdout") and kelb.out afterwards (replaced, or as it was).
#   cmake -DKELB=build/src/kelb -DCORPORA=fuzz/corpus -DOUT=answers -P linux_answers.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(KELB CORPORA OUT)

# Also in the test that compares (tests/e2e/same_as_linux_windows_test.cpp).
set(prior_output "an earlier kelb.out\r\n")

file(REMOVE_RECURSE "${OUT}")
set(scratch "${OUT}.run")
file(GLOB inputs LIST_DIRECTORIES false RELATIVE "${CORPORA}" "${CORPORA}/*/*")
foreach(input IN LISTS inputs)
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  file(COPY_FILE "${CORPORA}/${input}" "${scratch}/kelb.in")
  file(WRITE "${scratch}/kelb.out" "${prior_output}")
  set(answer "${OUT}/${input}")
  file(MAKE_DIRECTORY "${answer}")
  execute_process(COMMAND "${KELB}" WORKING_DIRECTORY "${scratch}" INPUT_FILE /dev/null
                  OUTPUT_FILE "${answer}/stdout" ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status MATCHES "^[0-9]+$" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${KELB} on ${input}: ${status} ${errors}")
  endif()
  file(WRITE "${answer}/exit" "${status}\n")
  file(COPY_FILE "${scratch}/kelb.out" "${answer}/kelb.out")
endforeach()
file(REMOVE_RECURSE "${scratch}")
