# The release archive's date as CHANGELOG.md gives it. Each case is the changelog's headings below
# "## Unreleased", the version asked for, and the seconds since 1970 expected, or "error:" and the
# start of the reason where no date may be found.
# cmake -DWORK_DIR=... -P check_release_date.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release-date.cmake)
set(no_heading "error:${WORK_DIR}/CHANGELOG.md has no heading for")
set(no_date "error:${WORK_DIR}/CHANGELOG.md gives")
set(cases
  "## 1.0.0 - 2026-12-23" 1.0.0 1797984000
  "## 1.0.0 - 1970-01-01" 1.0.0 0
  "## 2.1.0 - 2000-02-29" 2.1.0 951782400
  "## 2.1.0 - 2024-03-01" 2.1.0 1709251200
  "## 2.1.0 - 1999-12-31" 2.1.0 946598400
  # The release commit named beside the date, and the version below a later one.
  "## 1.1.0 - 2027-01-03 (commit 46ab0dbc00bf)" 1.1.0 1798934400
  "## 1.2.0 - 2027-02-01\n\n## 1.1.0 - 2027-01-03 (commit 46ab0db)" 1.1.0 1798934400
  "## 1.0.0" 1.0.0 "${no_date} 1.0.0 no date"
  "## 1.0.0 (commit 5480379636f6)" 1.0.0 "${no_date} 1.0.0 no date"
  "## 1.0.0 - 2026-12-23 commit 5480379" 1.0.0 "${no_date} 1.0.0 no date"
  "## 1.0.0 - 23.12.2026" 1.0.0 "${no_date} 1.0.0 no date"
  "## 1.0.0 - 2026-13-01" 1.0.0 "${no_date} 1.0.0 the date 2026-13-01, which is no day"
  "## 1.0.10 - 2026-01-01" 1.0.1 "${no_heading} 1.0.1"
  "## 1.0.0 - 2026-12-23" 1.1.0 "${no_heading} 1.1.0")
set(changelog ${WORK_DIR}/CHANGELOG.md)
set(faults "")
while(cases)
  list(POP_FRONT cases headings version expected)
  file(WRITE ${changelog} "# Changelog\n\n## Unreleased\n\n${headings}\n\nThe first release.\n")
  release_epoch(${changelog} ${version} epoch why)
  if(expected MATCHES "^error:(.*)")
    string(FIND "${why}" "${CMAKE_MATCH_1}" at)
    if(epoch OR NOT at EQUAL 0)
      string(APPEND faults "\n  [${headings}] for ${version}: gave [${epoch}] [${why}], "
                           "expected no date and [${CMAKE_MATCH_1}...]")
    endif()
  elseif(NOT epoch STREQUAL expected)
    string(APPEND faults "\n  [${headings}] for ${version}: gave [${epoch}] (${why}), expected ${expected}")
  endif()
endwhile()
# A changelog of the Unreleased heading alone, as before a first release.
file(WRITE ${changelog} "# Changelog\n\n## Unreleased\n\n- A first change.\n")
release_epoch(${changelog} 1.0.0 epoch why)
string(FIND "${why}" "${changelog} has no heading for 1.0.0" at)
if(epoch OR NOT at EQUAL 0)
  string(APPEND faults "\n  the Unreleased heading alone gave [${epoch}] [${why}]")
endif()
# Packing itself stops with one message when the version has no dated heading.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH
                        ${CMAKE_COMMAND} -DCPACK_RELEASE_CHANGELOG=${changelog}
                        -DCPACK_RELEASE_VERSION=1.0.0
                        -P ${CMAKE_CURRENT_LIST_DIR}/../cmake/reproducible-archive.cmake
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err "${err}")
string(FIND "${err}" "cannot date the release archive: ${changelog} has no heading for 1.0.0" at)
if(NOT failed OR at LESS 0)
  string(APPEND faults "\n  packing with the Unreleased heading alone: exit [${failed}], [${err}]")
endif()
release_epoch(${WORK_DIR}/missing/CHANGELOG.md 1.0.0 epoch why)
if(epoch OR NOT why MATCHES "does not exist")
  string(APPEND faults "\n  a missing changelog gave [${epoch}] [${why}]")
endif()
if(faults)
  message(FATAL_ERROR "release dates:${faults}")
endif()
