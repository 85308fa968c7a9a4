# The arguments of a script run with cmake -P (-DNAME=...): one not given
# stops the script, naming it.
function(kelb_require_arguments)
  foreach(variable IN LISTS ARGN)
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "${variable} is not set")
    endif()
  endforeach()
endfunction()
