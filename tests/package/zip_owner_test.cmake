# The zip's owner ids are 0 whoever builds it: a zip of files that belong to
# an ordinary user (nobody's when root runs this, else the runner's own) has
# ids that the check refuses; the fix CPack runs makes every one of them 0,
# and the check then passes.
#   cmake -DSOURCE_DIR=<tree> -DWORK=<scratch folder> -P zip_owner_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(SOURCE_DIR WORK)
set(fix ${SOURCE_DIR}/cmake/ReproducibleCPack.cmake)
# A Unix extra field as CPack writes it: ID 0x7875, 11 bytes, version 1,
# then a 4-byte user id and a 4-byte group id.
string(REPEAT "[0-9a-f]" 8 id)
set(owner_field "75780b000104(${id})04(${id})")

# Every user and group id of the zip, as hex, in the order they stand.
function(owner_ids zip out)
  file(READ ${zip} hex HEX)
  string(REGEX MATCHALL "${owner_field}" fields "${hex}")
  set(ids)
  foreach(field IN LISTS fields)
    string(REGEX MATCH "${owner_field}" field "${field}")
    list(APPEND ids ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  set(${out} ${ids} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/kelb/bin)
file(WRITE ${WORK}/kelb/bin/kelb.exe "a program\n")
file(WRITE ${WORK}/kelb/README.txt "a text\n")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(uid STREQUAL "0")
  execute_process(COMMAND chown -R nobody: ${WORK}/kelb COMMAND_ERROR_IS_FATAL ANY)
endif()
set(zip ${WORK}/kelb.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip kelb WORKING_DIRECTORY ${WORK}
                COMMAND_ERROR_IS_FATAL ANY)

owner_ids(${zip} before)
list(LENGTH before count)
if(count LESS 6)
  message(FATAL_ERROR "the zip holds ${count} owner ids, not one pair for each of its three entries at least")
endif()
if(NOT before MATCHES "[1-9a-f]")
  message(FATAL_ERROR "the zip's owner ids are already 0: ${before}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DKELB_CHECK_ZIP=${zip} -P ${fix} RESULT_VARIABLE refused
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
# CMake breaks a message's lines where it likes.
string(REGEX REPLACE "[ \n]+" " " said "${err}")
if(NOT refused OR NOT said MATCHES "owner id at byte [0-9]+ is [1-9]")
  message(FATAL_ERROR "the check passed the ordinary user's zip, with the ids ${before}:\n${out}${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DCPACK_PACKAGE_FILES=${zip} -P ${fix} COMMAND_ERROR_IS_FATAL ANY)
owner_ids(${zip} after)
string(REGEX REPLACE "[0-9a-f]" "0" zeros "${before}")
if(NOT after STREQUAL zeros)
  message(FATAL_ERROR "after the fix the owner ids are ${after}, not ${zeros}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DKELB_CHECK_ZIP=${zip} -P ${fix} RESULT_VARIABLE refused
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(refused)
  message(FATAL_ERROR "the check refused the fixed zip:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
if(NOT listing MATCHES "kelb/bin/kelb.exe" OR NOT listing MATCHES "kelb/README.txt")
  message(FATAL_ERROR "the fixed zip no longer lists its files:\n${listing}")
endif()
file(REMOVE_RECURSE ${WORK})
