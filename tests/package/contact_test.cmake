# Where users report a defect is one configure setting, KELB_PACKAGE_CONTACT.
# Configures the tree three times: a release with the placeholder contact
# warns in the configure output, naming the setting; an ordinary build with
# it does not, and its texts name no contact and show no address; and a
# release with a contact of its own does not, while its .deb's Maintainer,
# its copyright file's Upstream-Contact and Source, and the contact the
# manuals and README.txt are written with all name it. The test kit's
# README.txt, written from each build's contact as the Windows build writes
# it, shows no address in the first and that contact in the second.
#   cmake -DSOURCE_DIR=... -DWORK=... -DGENERATOR=... -DCXX=... -DASM=...
#         -P contact_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(SOURCE_DIR WORK GENERATOR CXX ASM)
set(warning "KELB_PACKAGE_CONTACT is still the placeholder")

# The test kit's README.txt as the Windows build writes it (tests/wine), from
# the contact of the build in the folder.
function(kit_readme folder output)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${SOURCE_DIR}/tests/kit/README.txt.in" -DPROJECT_VERSION=0
                          "-DCONTACT_FILE=${folder}/doc/package_contact.txt" "-DREADME=${folder}/kit-README.txt"
                          -P "${SOURCE_DIR}/doc/render_readme.cmake"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "writing the test kit's README.txt failed (${result}):\n${out}${err}")
  endif()
  file(READ "${folder}/kit-README.txt" text)
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# The configure output of a build without tests, in a fresh folder.
function(configure name output)
  set(folder "${WORK}/${name}")
  file(REMOVE_RECURSE "${folder}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${folder}" -G "${GENERATOR}"
                          "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_ASM_COMPILER=${ASM}" -DBUILD_TESTING=OFF ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring ${name} failed (${result}):\n${out}${err}")
  endif()
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

configure(placeholder-release output -DKELB_RELEASE=ON)
if(NOT output MATCHES "CMake Warning[^\n]*\n+ *${warning}")
  message(FATAL_ERROR "a release with the placeholder contact configures without the warning:\n${output}")
endif()

configure(placeholder-build output)
string(FIND "${output}" "${warning}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a build that is no release warns about the contact:\n${output}")
endif()
# With the placeholder the texts name no contact and show no address: the
# copyright file has no contact field and says so, the manuals and README.txt
# are written with none; only the .deb's Maintainer, which Debian requires,
# keeps the placeholder.
set(folder "${WORK}/placeholder-build")
file(READ "${folder}/doc/copyright" copyright)
if(copyright MATCHES "(Upstream-Contact|Source):|@" OR NOT copyright MATCHES "names no contact")
  message(FATAL_ERROR "the copyright file of a build without a contact names one:\n${copyright}")
endif()
file(READ "${folder}/doc/package_contact.txt" written)
if(NOT written STREQUAL "\n")
  message(FATAL_ERROR "a build without a contact writes its texts with \"${written}\"")
endif()
kit_readme("${folder}" readme)
if(readme MATCHES "@" OR NOT readme MATCHES "names no contact of its own")
  message(FATAL_ERROR "the test kit's README.txt of a build without a contact shows an address or a placeholder:\n${readme}")
endif()
file(READ "${folder}/CPackConfig.cmake" cpack)
if(NOT cpack MATCHES "set\\(CPACK_PACKAGE_CONTACT \"[^\"]+ <[^>@]+@[^>]+>\"\\)")
  message(FATAL_ERROR "the .deb's Maintainer of a build without a contact is no name and address")
endif()

set(contact "Ada Example-Maintainer <ada.maintainer@kelb.test>")
configure(named-release output -DKELB_RELEASE=ON "-DKELB_PACKAGE_CONTACT=${contact}")
string(FIND "${output}" "${warning}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a release with the contact ${contact} warns:\n${output}")
endif()
set(folder "${WORK}/named-release")
file(STRINGS "${folder}/doc/copyright" copyright)
foreach(field "Upstream-Contact: ${contact}" "Source: from its maintainers, ${contact}")
  if(NOT field IN_LIST copyright)
    message(FATAL_ERROR "the copyright file has no line \"${field}\":\n${copyright}")
  endif()
endforeach()
file(READ "${folder}/CPackConfig.cmake" cpack)
string(FIND "${cpack}" "set(CPACK_PACKAGE_CONTACT \"${contact}\")" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the .deb's Maintainer is not ${contact}")
endif()
kit_readme("${folder}" readme)
string(FIND "${readme}" "Send to ${contact}:" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the test kit's README.txt does not send defects to ${contact}:\n${readme}")
endif()
file(READ "${folder}/doc/package_contact.txt" written)
if(NOT written STREQUAL "${contact}\n")
  message(FATAL_ERROR "the manuals and README.txt are written with \"${written}\", not ${contact}")
endif()
file(REMOVE_RECURSE "${WORK}")
