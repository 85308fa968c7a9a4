# The commit a tree is built from, which kelb's version line names: HEAD of
# the tree's own clone, with "-modified" after it while tracked files differ
# from it; in a tree that is no clone of its own (an unpacked source archive,
# or a tree lying inside another clone), the commit that the source archive
# wrote into its COMMIT file; else "unknown". The file's second line is
# that commit's time in seconds since 1970, which stands for the time of a
# build from the archive as the commit's time does for one from the clone.
set(KELB_COMMIT_FILE COMMIT)

# The commit time that the COMMIT file of the tree in source names, or
# nothing when it has none.
function(kelb_archive_commit_time source out)
  set(${out} "" PARENT_SCOPE)
  if(NOT EXISTS "${source}/${KELB_COMMIT_FILE}")
    return()
  endif()
  file(STRINGS "${source}/${KELB_COMMIT_FILE}" lines LIMIT_COUNT 2)
  list(LENGTH lines count)
  if(count LESS 2)
    return()
  endif()
  list(GET lines 1 time)
  if(NOT time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${source}/${KELB_COMMIT_FILE} names no commit time: \"${time}\"")
  endif()
  set(${out} ${time} PARENT_SCOPE)
endfunction()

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
