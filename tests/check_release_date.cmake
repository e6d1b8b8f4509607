# The release archive's date as CHANGELOG.md gives it: each case is a changelog heading, the
# version asked for, and the seconds since 1970 expected, or "error" where no date may be found.
# cmake -DWORK_DIR=... -P check_release_date.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release-date.cmake)
set(cases
  "## 1.0.0 - 2026-12-23" 1.0.0 1797984000
  "## 1.0.0 - 1970-01-01" 1.0.0 0
  "## 2.1.0 - 2000-02-29" 2.1.0 951782400
  "## 2.1.0 - 2024-03-01" 2.1.0 1709251200
  "## 2.1.0 - 1999-12-31" 2.1.0 946598400
  "## 1.0.0" 1.0.0 error
  "## 1.0.10 - 2026-01-01" 1.0.1 error
  "## 1.0.0 - 2026-13-01" 1.0.0 error
  "## 1.0.0 - 23.12.2026" 1.0.0 error)
set(changelog ${WORK_DIR}/CHANGELOG.md)
set(faults "")
while(cases)
  list(POP_FRONT cases heading version expected)
  file(WRITE ${changelog} "# Changelog\n\n## Unreleased\n\n${heading}\n\nThe first release.\n")
  release_epoch(${changelog} ${version} epoch why)
  if(expected STREQUAL "error")
    if(epoch OR NOT why)
      string(APPEND faults "\n  [${heading}] for ${version}: gave [${epoch}], expected no date")
    endif()
  elseif(NOT epoch STREQUAL expected)
    string(APPEND faults "\n  [${heading}] for ${version}: gave [${epoch}] (${why}), expected ${expected}")
  endif()
endwhile()
release_epoch(${WORK_DIR}/missing/CHANGELOG.md 1.0.0 epoch why)
if(epoch OR NOT why MATCHES "does not exist")
  string(APPEND faults "\n  a missing changelog gave [${epoch}] [${why}]")
endif()
if(faults)
  message(FATAL_ERROR "release dates:${faults}")
endif()
