# Writes the source of kelb's version line: the version and the commit it is
# built from, "kelb 1.0, commit <40 hex digits>", with "-modified" after the
# commit when tracked files differ from it, and "commit unknown" in a tree
# without git (an unpacked source archive). The line stands between line
# feeds in the binary, so that strings, grep -a and PowerShell's
# Select-String find it alone. The file is written only when its text
# changes, so that kelb is linked again only then.
#   cmake -DSOURCE_DIR=... -DGIT=... -DVERSION=... -DOUTPUT=version_line.cpp -P VersionLine.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptArguments.cmake)
kelb_require_arguments(SOURCE_DIR VERSION OUTPUT)

set(commit unknown)
if(GIT)
  # Only the tree's own repository names its commit: a tree unpacked inside
  # another clone has none.
  execute_process(COMMAND "${GIT}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE_DIR}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" real_source)
  if(NOT failed AND top STREQUAL real_source)
    execute_process(COMMAND "${GIT}" rev-parse --verify HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND head MATCHES "^[0-9a-f]+$")
      set(commit ${head})
      # Without the index lock, so that builds side by side can ask at once.
      execute_process(COMMAND "${GIT}" --no-optional-locks status --porcelain --untracked-files=no
                      WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed OUTPUT_VARIABLE changes ERROR_VARIABLE errors)
      if(failed)
        message(FATAL_ERROR "git status in ${SOURCE_DIR} failed (${failed}): ${errors}")
      endif()
      if(NOT changes STREQUAL "")
        string(APPEND commit "-modified")
      endif()
    endif()
  endif()
endif()

set(text "// Written by cmake/VersionLine.cmake.
namespace kelb {
[[gnu::used]] extern const char versionLine[] = \"\\nkelb ${VERSION}, commit ${commit}\\n\";
}  // namespace kelb
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
