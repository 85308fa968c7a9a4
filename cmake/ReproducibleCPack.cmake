# Read by CPack before it writes a package (cmake/CPackProject.cmake): every
# member takes the time of the build.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KELB_SOURCE_DATE_EPOCH})
endif()
# A zip entry's time is the local time of the machine that writes it.
set(ENV{TZ} UTC0)
