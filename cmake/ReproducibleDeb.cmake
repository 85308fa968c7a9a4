# Run by CPack on each package it has written, before the checksum
# (CPACK_POST_BUILD_SCRIPTS). The members of a .deb's ar archive carry the
# mode of CPack's temporary files, which follows the builder's umask; they
# get 100644 whatever it is, as dpkg-deb writes them.
set(member_mode "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(mode_file ${package}.mode)
  file(WRITE ${mode_file} "${member_mode}")
  file(SIZE ${package} size)
  # Each member: a 60-byte header (name, time, owner, group, mode at 40,
  # size at 48, "`\n" at 58), its bytes, padded to an even length.
  set(header 8)
  while(header LESS size)
    file(READ ${package} fields OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${fields}" 58 2 end)
    string(SUBSTRING "${fields}" 48 10 length)
    string(STRIP "${length}" length)
    if(NOT end STREQUAL "`\n" OR NOT length MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${header}")
    endif()
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE ${mode_file} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${package}: the mode of the member at byte ${header} stays: ${failed}")
    endif()
    math(EXPR header "${header} + 60 + ${length} + ${length} % 2")
  endwhile()
  file(REMOVE ${mode_file})
endforeach()
