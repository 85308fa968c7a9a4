# Writes a README.txt for Windows users, with CR LF line ends: the zip's from
# doc/README-windows.txt, and the test kit's from tests/kit/README.txt.in, both
# with the same sentence on where a defect goes. Given the manual page of the
# same build (PAGE), the zip's example report is one that this very kelb.exe
# gives (a kelb.in whose first line is bad), with the addresses of the
# first-line check and of line 4 as the page lists them.
#   cmake -DSOURCE=README-windows.txt [-DPAGE=kelb.1] -DPROJECT_VERSION=...
#         -DCONTACT_FILE=contact.txt -DREADME=README.txt -P render_readme.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/fill_placeholders.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ScriptArguments.cmake)
kelb_require_arguments(SOURCE PROJECT_VERSION CONTACT_FILE README)

# A row of the page's address list: '.\" check NAME', '.TP', '.B 0xADDRESS'.
function(listed_address variable check)
  if(NOT page MATCHES "\n\\.\\\\\" check ${check}\n\\.TP\n\\.B 0x([0-9A-F]+)\n")
    message(FATAL_ERROR "${PAGE} lists no address for the check ${check}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
if(DEFINED PAGE)
  file(READ "${PAGE}" page)
  listed_address(FIRST_LINE_ADDRESS first-line)
  listed_address(FRAME_ADDRESS frame)
endif()
# The sentence that says where a defect goes: to the build's contact, or,
# where it names none, to whoever supplied it.
file(READ "${CONTACT_FILE}" contact)
string(STRIP "${contact}" contact)
if(contact STREQUAL "")
  set(SEND_DEFECT_TO "This build of kelb names no contact of its own: send a defect to whoever\nsupplied it:")
else()
  set(SEND_DEFECT_TO "Send to ${contact}:")
endif()

file(READ "${SOURCE}" text)
kelb_fill_placeholders(text "${SOURCE}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${README}" "${text}")
