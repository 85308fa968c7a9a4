# Read by CPack before it writes any package (CPACK_PROJECT_CONFIG_FILE).
include(${CMAKE_CURRENT_LIST_DIR}/ReproducibleCPack.cmake)
# Only the source archive packs folders of the tree.
if(DEFINED CPACK_INSTALLED_DIRECTORIES)
  include(${CMAKE_CURRENT_LIST_DIR}/SourceArchiveFiles.cmake)
endif()
