# Probes: small programs entered exactly as kelb is, that reach paths the
# product does not take on purpose (an error during start-up, a fault). Each
# lands in KELB_PROBE_OUTPUT_DIRECTORY (by default probes/ of the calling
# directory's build tree), where the tests look for it, and joins
# probe_targets; KELB_PROBE_EXCLUDE set to EXCLUDE_FROM_ALL leaves it out of
# the default build.
function(kelb_add_probe name)
  if(NOT KELB_PROBE_OUTPUT_DIRECTORY)
    set(KELB_PROBE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/probes)
  endif()
  add_executable(${name} ${KELB_PROBE_EXCLUDE} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE kelb_driver kelb_build_flags)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELB_PROBE_OUTPUT_DIRECTORY})
  set(probe_targets ${probe_targets} ${name} PARENT_SCOPE)
endfunction()
