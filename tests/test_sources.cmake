# The file-name rule that decides which build compiles a test or probe source:
#
#   name_test.cpp          every build (shared code)
#   name_posix_test.cpp    the POSIX backend's build only (kelb)
#   name_windows_test.cpp  the Windows backend's build only (kelb.exe)
#   name_x86_64_test.cpp   x86-64 builds only
#   name_i386_test.cpp     i386 builds only
#   name_aarch64_test.cpp  arm64 builds only
#   name_s390x_test.cpp    s390x builds only (likewise ppc64le, riscv64)
#   name_x86_test.cpp      x86-64 and i386 builds (both x86 processors)
#   name_windows_i386_test.cpp, ...  both: the backend on that processor
#
# Probes follow it without the _test: name.cpp, name_posix.cpp, ... together
# make the probe "name". Included by tests/CMakeLists.txt and by the host
# project of tests/wine/host, which set KELB_TEST_BACKEND (posix or
# windows) and KELB_TEST_CPU (x86_64, aarch64, ppc64le, s390x, riscv64 or i386) to the build under test.

set(KELB_TEST_TAGS posix windows x86_64 aarch64 ppc64le s390x riscv64 i386 x86)
list(JOIN KELB_TEST_TAGS ", " kelb_test_tag_names)
# Spellings that look like a tag but are none: without this check such a file
# would count as shared and run where it was never meant to.
set(KELB_TEST_NEAR_TAGS linux unix win win32 win64 mingw wine x64 amd64 i686 ia32 arm arm64 aarch neon ppc64el ppc64 s390 riscv)

# Whether a file stem (its name without _test.cpp or .cpp) is for the build
# under test: each tag it ends with (name_windows_i386 has two) must be the
# build's backend or processor. Fails the configuration on a tag-like suffix
# that is not a tag.
function(kelb_stem_selected out file stem)
  if(stem MATCHES "_([a-z0-9]+)$" AND CMAKE_MATCH_1 IN_LIST KELB_TEST_NEAR_TAGS)
    message(FATAL_ERROR "${file}: \"_${CMAKE_MATCH_1}\" is no build tag; the tags are ${kelb_test_tag_names} "
                        "(see tests/test_sources.cmake)")
  endif()
  # x86 names both x86 processors.
  set(family ${KELB_TEST_CPU})
  if(KELB_TEST_CPU MATCHES "^(x86_64|i386)$")
    set(family x86)
  endif()
  set(selected TRUE)
  set(tagged TRUE)
  while(tagged)
    set(tagged FALSE)
    foreach(tag IN LISTS KELB_TEST_TAGS)
      if(stem MATCHES "_${tag}$")
        if(NOT tag STREQUAL KELB_TEST_BACKEND AND NOT tag STREQUAL KELB_TEST_CPU AND NOT tag STREQUAL family)
          set(selected FALSE)
        endif()
        string(REGEX REPLACE "_${tag}$" "" stem ${stem})
        set(tagged TRUE)
      endif()
    endforeach()
  endwhile()
  set(${out} ${selected} PARENT_SCOPE)
  set(${out}_name ${stem} PARENT_SCOPE)
endfunction()

# The test sources of one directory for the build under test. Every .cpp there
# is a test: a file named otherwise fails the configuration, naming it.
# Helpers the tests share are headers, or live in tests/support.
function(kelb_test_sources out directory)
  file(GLOB files CONFIGURE_DEPENDS RELATIVE ${directory} ${directory}/*.cpp)
  set(selected_files)
  foreach(file IN LISTS files)
    if(NOT file MATCHES "^([a-z0-9_]+)_test\\.cpp$")
      message(FATAL_ERROR "${directory}/${file} matches no test file rule: a test is name_test.cpp, or "
                          "name_<tag>_test.cpp for one build, with the tags ${kelb_test_tag_names} "
                          "(see tests/test_sources.cmake)")
    endif()
    kelb_stem_selected(selected ${directory}/${file} ${CMAKE_MATCH_1})
    if(selected)
      list(APPEND selected_files ${directory}/${file})
    endif()
  endforeach()
  if(NOT selected_files)
    message(FATAL_ERROR "${directory} holds no test for this build")
  endif()
  set(${out} ${selected_files} PARENT_SCOPE)
endfunction()

# The probes of a directory for the build under test: the names of probes
# that have at least one source for it, and for each name N the list N_sources.
function(kelb_probe_sources names_out directory)
  file(GLOB files CONFIGURE_DEPENDS RELATIVE ${directory} ${directory}/*.cpp)
  set(names)
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\.cpp$" "" stem ${file})
    kelb_stem_selected(selected ${directory}/${file} ${stem})
    if(NOT selected)
      continue()
    endif()
    set(name ${selected_name})
    list(APPEND ${name}_sources ${directory}/${file})
    list(APPEND names ${name})
  endforeach()
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    set(${name}_sources ${${name}_sources} PARENT_SCOPE)
  endforeach()
  set(${names_out} ${names} PARENT_SCOPE)
endfunction()

# The helpers of tests/support for a test program that runs on `system`
# (posix or windows): here the tag names the system the helper runs on, as a
# helper starts processes and reads files there. The end-to-end tests of
# kelb.exe that need Linux (tests/wine/host) take the posix ones.
function(kelb_support_sources out directory system)
  file(GLOB files CONFIGURE_DEPENDS RELATIVE ${directory} ${directory}/*.cpp)
  set(KELB_TEST_BACKEND ${system})
  set(selected_files)
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\.cpp$" "" stem ${file})
    kelb_stem_selected(selected ${directory}/${file} ${stem})
    if(selected)
      list(APPEND selected_files ${directory}/${file})
    endif()
  endforeach()
  set(${out} ${selected_files} PARENT_SCOPE)
endfunction()
