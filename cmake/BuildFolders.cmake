# The build and output folders at the top of the tree, which are no part of
# it. They are written once, as .gitignore's lines of the form /NAME/ (NAME
# a glob, such as build*), for git and for everything else that leaves them
# out: the source archive made without git, its test, the documents' test.

# The folders' names in source's .gitignore, each as a regular expression for
# one part of a path.
function(kelb_build_folders source out)
  file(STRINGS "${source}/.gitignore" lines REGEX "^/[^/]+/$")
  set(folders)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^/(.*)/$" "\\1" glob "${line}")
    string(REGEX REPLACE "([+.()^$|\\\\])" "\\\\\\1" folder "${glob}")
    string(REPLACE "*" "[^/]*" folder "${folder}")
    string(REPLACE "?" "[^/]" folder "${folder}")
    list(APPEND folders "${folder}")
  endforeach()
  if(NOT folders)
    message(FATAL_ERROR "${source}/.gitignore names no build or output folder (a line /NAME/)")
  endif()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
