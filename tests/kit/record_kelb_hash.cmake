# Writes the SHA-256 of the kit's kelb.exe into the kit's data folder, as
# sha256sum prints it: the kit runner holds the kelb.exe it finds to it, so
# that results.txt says whether that is the kit's own. The build writes it
# for the kit in the build tree; the kit's install writes it anew for the
# zip, of kelb.exe as CPack stripped it.
#   cmake -DKIT=<kit folder> -P record_kelb_hash.cmake
cmake_policy(VERSION 3.25)
if(NOT DEFINED KIT)
  message(FATAL_ERROR "KIT is not set")
endif()
file(SHA256 "${KIT}/kelb.exe" hash)
file(WRITE "${KIT}/data/kelb.exe.sha256" "${hash}  kelb.exe\n")
