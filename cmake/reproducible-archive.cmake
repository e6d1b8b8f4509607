# Run by CPack after it writes the archives: gives every member of a zip the time of the last
# commit (or SOURCE_DATE_EPOCH where it is set), fixed permissions and owners, and name order,
# so that one commit always gives the same bytes. Fails when it cannot.
find_program(strip_nondeterminism strip-nondeterminism)
if(NOT strip_nondeterminism)
  message(FATAL_ERROR "strip-nondeterminism not found: install Debian's strip-nondeterminism")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CPACK_RELEASE_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE why
                  RESULT_VARIABLE failed)
  if(failed OR NOT epoch)
    message(FATAL_ERROR "cannot date the release archive from the last commit of "
                        "${CPACK_RELEASE_SOURCE_DIR} (${why}); set SOURCE_DATE_EPOCH")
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
