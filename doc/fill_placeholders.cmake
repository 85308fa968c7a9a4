# How the documents' templates are filled in at build time (the manual page,
# README.txt): each @NAME@ of a template becomes the value of the variable
# NAME of the script that renders it.

# Fills in every @NAME@ of the text held in the variable named first, and
# stops, naming the template given second, at one that no variable gives.
# The arguments are read as ARGV0 and ARGV1, so that no name of the function's
# own can hide the caller's variable of the same name; those of CMake's
# argument variables (ARGC, ARGV, ARGN, ARGV<n>) are the function's and fill
# nothing.
function(kelb_fill_placeholders)
  set(filled "${${ARGV0}}")
  string(REGEX MATCHALL "@[A-Z][A-Z0-9_]*@" placeholders "${filled}")
  list(REMOVE_DUPLICATES placeholders)
  foreach(placeholder IN LISTS placeholders)
    string(REGEX REPLACE "^@(.*)@$" "\\1" name "${placeholder}")
    if(NOT DEFINED ${name} OR name MATCHES "^ARG(C|V[0-9]*|N)$")
      message(FATAL_ERROR "${ARGV1}: ${placeholder} is not filled in")
    endif()
    string(REPLACE "${placeholder}" "${${name}}" filled "${filled}")
  endforeach()
  set(${ARGV0} "${filled}" PARENT_SCOPE)
endfunction()
