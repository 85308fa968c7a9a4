# The manual page as plain ASCII text without hyphenation or overstriking,
# with CR LF line ends, as Windows' own tools show text:
#   cmake -DGROFF=... -DPAGE=kelb.1 -DTEXT=kelb.txt -P render_text.cmake
execute_process(COMMAND "${GROFF}" -man -Tascii -rHY=0 -P-cbou "${PAGE}"
                OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  file(REMOVE "${TEXT}")
  message(FATAL_ERROR "groff failed (${result}):\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TEXT}" "${text}")
