# kelb.exe's zip (cpack --preset windows): the program, the README and the
# manual page as text, all at the top of the archive, text with CR LF ends.
find_program(GROFF groff REQUIRED)
set(manual_text ${CMAKE_BINARY_DIR}/kelb.txt)
add_custom_command(OUTPUT ${manual_text}
  COMMAND sh -c "\"$0\" -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' > \"$2\"" ${GROFF} ${PROJECT_SOURCE_DIR}/doc/kelb.1 ${manual_text}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/kelb.1
  VERBATIM)
set(readme_text ${CMAKE_BINARY_DIR}/README.txt)
add_custom_command(OUTPUT ${readme_text}
  COMMAND sh -c "sed 's/$/\\r/' \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/README.md ${readme_text}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md
  VERBATIM)
add_custom_target(kelb_package_texts ALL DEPENDS ${manual_text} ${readme_text})

install(TARGETS kelb RUNTIME DESTINATION .)
install(FILES ${readme_text} ${manual_text} DESTINATION .)

set(CPACK_GENERATOR ZIP)
# The addresses stay; only the debug information goes.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_NAME kelb)
set(CPACK_PACKAGE_FILE_NAME kelb-${PROJECT_VERSION}-win32)
include(CPack)
