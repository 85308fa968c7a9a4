# The presets that users and packagers run leave warnings as warnings (a
# newer compiler's new warning must not stop their build); a developer's
# preset, the control, makes them errors.
#   cmake -DSOURCE_DIR=... -DWORK=... -DPRESETS=<name>,<name>...
#         -DCONTROL=<name> -P preset_warnings_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/compile_lines.cmake)
string(REPLACE "," ";" PRESETS "${PRESETS}")
foreach(preset IN LISTS PRESETS CONTROL)
  # No tests: they change no flags, and the control needs no GoogleTest so.
  configure_and_list(${WORK}/${preset} commands -S ${SOURCE_DIR} --preset ${preset} -DBUILD_TESTING=OFF)
  set(errors 0)
  foreach(command IN LISTS commands)
    if(command MATCHES "(^| )-Werror( |$)")
      math(EXPR errors "${errors} + 1")
    endif()
  endforeach()
  list(LENGTH commands count)
  if(preset STREQUAL CONTROL AND NOT errors EQUAL count)
    message(FATAL_ERROR "the ${preset} preset makes warnings errors in ${errors} of ${count} compile lines, not all")
  elseif(NOT preset STREQUAL CONTROL AND NOT errors EQUAL 0)
    message(FATAL_ERROR "the ${preset} preset makes warnings errors in ${errors} of ${count} compile lines")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
