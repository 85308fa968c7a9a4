# Writes the source of kelb's version line: the version and the commit it is
# built from (cmake/SourceCommit.cmake), "kelb 1.0, commit <40 hex digits>",
# with "-modified" after the commit when tracked files differed from it, and
# "commit unknown" where no commit is known. The line stands between line
# feeds in the binary, so that strings, grep -a and PowerShell's
# Select-String find it alone. The file is written only when its text
# changes, so that kelb is linked again only then.
#   cmake -DSOURCE_DIR=... -DGIT=... -DVERSION=... -DOUTPUT=version_line.cpp -P VersionLine.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptArguments.cmake)
kelb_require_arguments(SOURCE_DIR VERSION OUTPUT)

include(${CMAKE_CURRENT_LIST_DIR}/SourceCommit.cmake)
kelb_source_commit("${SOURCE_DIR}" "${GIT}" commit)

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
