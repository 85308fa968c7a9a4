# How the documents' templates are filled in (doc/fill_placeholders.cmake):
# each @NAME@ becomes the value of the caller's variable NAME, an empty value
# too, and one that no variable of the caller gives stops the build, naming
# the template and the placeholder, rather than become empty. Each case fills
# a template in a script of its own, as the renderers do.
#   cmake -DSOURCE_DIR=... -DWORK=... -P fill_placeholders_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptArguments.cmake)
kelb_require_arguments(SOURCE_DIR WORK)
file(REMOVE_RECURSE "${WORK}")

# Each row: name | the caller's settings | the template | the text filled in,
# or "stops: " and what the message must name.
set(rows
  "every_one_filled|set(VERSION 1.0)\nset(KELB_LINE_4 0x0040)|kelb @VERSION@, @KELB_LINE_4@ and @VERSION@ again|kelb 1.0, 0x0040 and 1.0 again"
  "an_empty_value_is_a_value|set(CONTACT \"\")|send it to @CONTACT@.|send it to ."
  "text_without_placeholders|set(UNUSED x)|a@b.org and @lower@ stay|a@b.org and @lower@ stay"
  "one_unfilled_among_filled|set(VERSION 1.0)|kelb @VERSION@ by @CONTACT@|stops: planted.in: @CONTACT@ is not filled in"
  "unfilled_at_the_start|set(VERSION 1.0)|@ADDRESS_1@ then @VERSION@|stops: planted.in: @ADDRESS_1@ is not filled in"
  # The function's own arguments are no variable of the caller.
  "the_functions_arguments|set(VERSION 1.0)|@ARGV0@ @ARGV1@ @ARGC@ @ARGN@|stops: planted.in: @ARGV0@ is not filled in")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 settings)
  list(GET fields 2 template)
  list(GET fields 3 expected)
  set(script "${WORK}/${name}.cmake")
  file(WRITE "${script}" "include(\"${SOURCE_DIR}/doc/fill_placeholders.cmake\")
${settings}
set(text [==[${template}]==])
kelb_fill_placeholders(text planted.in)
file(WRITE \"${WORK}/${name}.out\" \"\${text}\")
")
  execute_process(COMMAND "${CMAKE_COMMAND}" -P "${script}" RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(expected MATCHES "^stops: (.*)$")
    set(message "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "[ \n]+" " " said "${err}")
    string(FIND "${said}" "${message}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      set(filled "")
      if(EXISTS "${WORK}/${name}.out")
        file(READ "${WORK}/${name}.out" filled)
      endif()
      message(SEND_ERROR "${name}: \"${template}\" should stop, saying \"${message}\"; "
                         "it ended ${result} with \"${filled}\":\n${err}")
    endif()
  else()
    set(filled "")
    if(EXISTS "${WORK}/${name}.out")
      file(READ "${WORK}/${name}.out" filled)
    endif()
    if(NOT result EQUAL 0 OR NOT filled STREQUAL expected)
      message(SEND_ERROR "${name}: \"${template}\" gives \"${filled}\" (${result}), not \"${expected}\":\n${err}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
