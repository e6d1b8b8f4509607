# Run by CPack after it writes the archives: gives every member of a zip the version's date from
# CHANGELOG.md (or SOURCE_DATE_EPOCH where it is set), fixed permissions and owners, and name
# order, so that one version's sources always give the same bytes. Fails when it cannot.
include(${CMAKE_CURRENT_LIST_DIR}/release-date.cmake)
find_program(strip_nondeterminism strip-nondeterminism)
if(NOT strip_nondeterminism)
  message(FATAL_ERROR "strip-nondeterminism not found: install Debian's strip-nondeterminism")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  release_epoch(${CPACK_RELEASE_CHANGELOG} ${CPACK_RELEASE_VERSION} epoch why)
  if(NOT epoch)
    message(FATAL_ERROR "cannot date the release archive: ${why}; set SOURCE_DATE_EPOCH")
  endif()
endif()
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(NOT archive MATCHES "\\.zip$")
    continue()
  endif()
  # Zip times are local times: UTC makes them the same on every machine.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${strip_nondeterminism}
                          --type zip --timestamp ${epoch} ${archive}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip-nondeterminism could not normalize ${archive}")
  endif()
endforeach()
