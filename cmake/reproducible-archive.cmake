# Run by CPack after it writes the archives: gives every member the time of the last commit
# (or SOURCE_DATE_EPOCH where it is set), fixed permissions and owners, and name order, so that
# one commit always gives the same bytes. Fails when it cannot.
if(NOT CPACK_STRIP_NONDETERMINISM_COMMAND)
  message(FATAL_ERROR "strip-nondeterminism not found: install Debian's strip-nondeterminism")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CPACK_RELEASE_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT epoch)
    message(FATAL_ERROR "cannot date the release archive: ${CPACK_RELEASE_SOURCE_DIR} is no "
                        "git checkout; set SOURCE_DATE_EPOCH")
  endif()
endif()
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  # Zip times are local times: UTC makes them the same on every machine.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CPACK_STRIP_NONDETERMINISM_COMMAND}
                          --type zip --timestamp ${epoch} ${archive}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip-nondeterminism could not normalize ${archive}")
  endif()
endforeach()
