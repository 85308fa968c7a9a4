# What CPack does so that the same commit gives the same packages, byte for
# byte, whoever builds them and under whatever umask. cmake/Reproducible.cmake
# hands this one file to CPack for each of its three steps, told apart by
# what CPack has defined by then:
#   - read before any package is made (CPACK_PROJECT_CONFIG_FILE,
#     cmake/CPackProject.cmake, includes it): every member takes the time of
#     the build;
#   - run once the install has filled the staging folder
#     (CPACK_PRE_BUILD_SCRIPTS, CPACK_TEMPORARY_INSTALL_DIRECTORY set): every
#     staged folder gets 0755;
#   - run on each package written, before its checksum
#     (CPACK_POST_BUILD_SCRIPTS, CPACK_PACKAGE_FILES set): a .deb's members
#     get mode 100644, a zip's owner ids 0.
# With -DKELB_CHECK_ZIP=<zip> (cmake -P) it changes nothing and fails when an
# owner id in that zip is not 0: the rebuild test's check.

# The install makes its folders with the default mode less the builder's
# umask, so under umask 077 the package would install folders
# (/usr/share/doc/kelb among them) that only root may enter. The source
# archive copies the clone's files with their modes, which the same umask
# left 0600 or 0700: everyone gets to read what the owner may, and no one
# else to write (the installed files' modes are already so).
function(kelb_staged_folder_modes)
  execute_process(COMMAND chmod -R u+rw,go=u-w "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the staged files' modes in ${CPACK_TEMPORARY_INSTALL_DIRECTORY} stay: ${failed}")
  endif()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  set(folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      list(APPEND folders "${entry}")
    endif()
  endforeach()
  file(CHMOD ${folders} DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
endfunction()

# The members of a .deb's ar archive carry the mode of CPack's temporary
# files, which follows the builder's umask; they get 100644 whatever it is,
# as dpkg-deb writes them.
function(kelb_deb_member_modes package)
  set(member_mode "100644  ")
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
endfunction()

# The little-endian number of `bytes` bytes at byte `at` of the hex text.
function(zip_number hex at bytes out)
  set(value 0)
  foreach(i RANGE 1 ${bytes})
    math(EXPR position "(${at} + ${bytes} - ${i}) * 2")
    string(SUBSTRING "${hex}" ${position} 2 byte)
    math(EXPR value "${value} * 256 + 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Appends to `out` the byte positions of the ids in the extra fields of
# `length` bytes at byte `at`.
function(zip_owner_fields hex at length out)
  set(fields ${${out}})
  math(EXPR end "${at} + ${length}")
  while(at LESS end)
    zip_number("${hex}" ${at} 2 id)
    math(EXPR size_at "${at} + 2")
    zip_number("${hex}" ${size_at} 2 size)
    if(id EQUAL 0x7875)
      # Version, then the user id and the group id, each after its length.
      math(EXPR uid_size_at "${at} + 5")
      zip_number("${hex}" ${uid_size_at} 1 uid_size)
      math(EXPR uid_at "${uid_size_at} + 1")
      math(EXPR gid_size_at "${uid_at} + ${uid_size}")
      zip_number("${hex}" ${gid_size_at} 1 gid_size)
      math(EXPR gid_at "${gid_size_at} + 1")
      list(APPEND fields "${uid_at}:${uid_size}" "${gid_at}:${gid_size}")
    endif()
    math(EXPR at "${at} + 4 + ${size}")
  endwhile()
  set(${out} ${fields} PARENT_SCOPE)
endfunction()

# A zip entry's Unix extra field (ID 0x7875) holds the user and group ids of
# the files CPack packed, which are the builder's; they become 0, as root's,
# so every builder's zip has the same bytes. The field is found through the
# central directory, in each central entry and in the local header it points
# to. With check set, the ids are only checked.
function(kelb_zip_owner_ids package check)
  file(READ ${package} hex HEX)
  string(LENGTH "${hex}" hex_length)
  # The end of the central directory: 22 bytes, last in a zip without comment.
  math(EXPR eocd "${hex_length} / 2 - 22")
  math(EXPR eocd_hex "${eocd} * 2")
  string(SUBSTRING "${hex}" ${eocd_hex} 8 signature)
  if(NOT signature STREQUAL "504b0506")
    message(FATAL_ERROR "${package}: no end of the central directory in its last 22 bytes")
  endif()
  math(EXPR count_at "${eocd} + 10")
  zip_number("${hex}" ${count_at} 2 count)
  math(EXPR directory_at "${eocd} + 16")
  zip_number("${hex}" ${directory_at} 4 entry)
  set(fields)
  foreach(i RANGE 1 ${count})
    math(EXPR entry_hex "${entry} * 2")
    string(SUBSTRING "${hex}" ${entry_hex} 8 signature)
    if(NOT signature STREQUAL "504b0102")
      message(FATAL_ERROR "${package}: no central directory entry at byte ${entry}")
    endif()
    foreach(field name:28:2 extra:30:2 comment:32:2 local:42:4)
      string(REPLACE ":" ";" field "${field}")
      list(GET field 0 name)
      list(GET field 1 offset)
      list(GET field 2 bytes)
      math(EXPR at "${entry} + ${offset}")
      zip_number("${hex}" ${at} ${bytes} ${name}_value)
    endforeach()
    math(EXPR extra_at "${entry} + 46 + ${name_value}")
    zip_owner_fields("${hex}" ${extra_at} ${extra_value} fields)
    math(EXPR local_name_at "${local_value} + 26")
    zip_number("${hex}" ${local_name_at} 2 local_name)
    math(EXPR local_extra_at "${local_value} + 28")
    zip_number("${hex}" ${local_extra_at} 2 local_extra)
    math(EXPR local_fields_at "${local_value} + 30 + ${local_name}")
    zip_owner_fields("${hex}" ${local_fields_at} ${local_extra} fields)
    math(EXPR entry "${entry} + 46 + ${name_value} + ${extra_value} + ${comment_value}")
  endforeach()
  if(fields STREQUAL "")
    message(FATAL_ERROR "${package}: no entry holds a Unix extra field")
  endif()
  foreach(field IN LISTS fields)
    string(REPLACE ":" ";" field "${field}")
    list(GET field 0 at)
    list(GET field 1 bytes)
    if(check)
      zip_number("${hex}" ${at} ${bytes} id)
      if(NOT id EQUAL 0)
        message(FATAL_ERROR "${package}: the owner id at byte ${at} is ${id}, not 0")
      endif()
      continue()
    endif()
    execute_process(COMMAND dd if=/dev/zero of=${package} bs=1 seek=${at} count=${bytes} conv=notrunc status=none
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${package}: the owner at byte ${at} stays: ${failed}")
    endif()
  endforeach()
endfunction()

if(DEFINED KELB_CHECK_ZIP)
  kelb_zip_owner_ids(${KELB_CHECK_ZIP} TRUE)
elseif(DEFINED CPACK_PACKAGE_FILES)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.deb$")
      kelb_deb_member_modes(${package})
    elseif(package MATCHES "\\.zip$")
      kelb_zip_owner_ids(${package} FALSE)
    endif()
  endforeach()
elseif(DEFINED CPACK_TEMPORARY_INSTALL_DIRECTORY)
  kelb_staged_folder_modes()
else()
  if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KELB_SOURCE_DATE_EPOCH})
  endif()
  # A zip entry's time is the local time of the machine that writes it.
  set(ENV{TZ} UTC0)
endif()
