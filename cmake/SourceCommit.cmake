# The commit a tree is built from, which kelb's version line names: HEAD of
# the tree's own clone, with "-modified" after it while tracked files differ
# from it; in a tree that is no clone of its own (an unpacked source archive,
# or a tree lying inside another clone), the commit that the source archive
# wrote into its COMMIT file; else "unknown".
set(KELB_COMMIT_FILE COMMIT)

# The commit of the tree in source, asking git (empty: no git) in its own clone.
function(kelb_source_commit source git out)
  set(commit unknown)
  set(own_clone FALSE)
  if(git)
    execute_process(COMMAND "${git}" rev-parse --show-toplevel WORKING_DIRECTORY "${source}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${source}" real_source)
    if(NOT failed AND top STREQUAL real_source)
      set(own_clone TRUE)
    endif()
  endif()
  if(own_clone)
    execute_process(COMMAND "${git}" rev-parse --verify HEAD WORKING_DIRECTORY "${source}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND head MATCHES "^[0-9a-f]+$")
      set(commit ${head})
      # Without the index lock, so that builds side by side can ask at once.
      execute_process(COMMAND "${git}" --no-optional-locks status --porcelain --untracked-files=no
                      WORKING_DIRECTORY "${source}" RESULT_VARIABLE failed OUTPUT_VARIABLE changes ERROR_VARIABLE errors)
      if(failed)
        message(FATAL_ERROR "git status in ${source} failed (${failed}): ${errors}")
      endif()
      if(NOT changes STREQUAL "")
        string(APPEND commit "-modified")
      endif()
    endif()
  elseif(EXISTS "${source}/${KELB_COMMIT_FILE}")
    file(STRINGS "${source}/${KELB_COMMIT_FILE}" written LIMIT_COUNT 1)
    if(NOT written MATCHES "^[0-9a-f]+(-modified)?$")
      message(FATAL_ERROR "${source}/${KELB_COMMIT_FILE} names no commit: \"${written}\"")
    endif()
    set(commit ${written})
  endif()
  set(${out} ${commit} PARENT_SCOPE)
endfunction()
