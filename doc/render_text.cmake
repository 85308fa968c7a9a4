# The manual page as plain ASCII text without hyphenation or overstriking,
# without the header line of a manual page, with CR LF line ends, as Windows'
# own tools show text:
#   cmake -DGROFF=... -DPAGE=kelb.1 -DTEXT=kelb.txt -P render_text.cmake
# It reads as a text written for Windows, not as a rendered manual page: lines
# left-aligned, not justified with runs of spaces; one space after a
# sentence, as within one; and bullets a plain "-" instead of the "o" that
# stands for a bullet in ASCII. The page is given these settings first.
file(READ "${PAGE}" page)
set(source "${TEXT}.roff")
file(WRITE "${source}" ".ad l\n.ss 12 0\n.char \\[bu] -\n${page}")
execute_process(COMMAND "${GROFF}" -man -Tascii -rHY=0 -P-cbou "${source}"
                OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE result)
file(REMOVE "${source}")
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  file(REMOVE "${TEXT}")
  message(FATAL_ERROR "groff failed (${result}):\n${warnings}")
endif()
# A plain text for Windows: the page's .TH writes a manual page's header
# line, which goes with the empty lines after it, and the empty lines where
# the footer would stand go too.
if(NOT text MATCHES "^([A-Z]+\\([0-9]\\)) [^\n]* ([A-Z]+\\([0-9]\\))\n\n*")
  message(FATAL_ERROR "groff's text of ${PAGE} starts with no header line")
endif()
string(LENGTH "${CMAKE_MATCH_0}" header_length)
string(SUBSTRING "${text}" ${header_length} -1 text)
string(REGEX REPLACE "\n+$" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TEXT}" "${text}")
