# Run by CPack once the install has filled the package's staging folder, before
# the package is written (CPACK_PRE_BUILD_SCRIPTS). The install makes its
# folders with the default mode less the builder's umask, so under umask 077
# the package would install folders (/usr/share/doc/kelb among them) that
# only root may enter; every folder gets 0755 here.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()
file(CHMOD ${folders} DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
