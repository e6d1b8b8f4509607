# Fails unless the Windows DLL's version resource, read back with windres, carries VERSION as
# file and product version and NAME and DESCRIPTION as product name and description.
# cmake -DWINDRES=... -DLIBRARY=... -DVERSION=x.y.z -DNAME=... -DDESCRIPTION=... -P check_version.cmake
execute_process(COMMAND ${WINDRES} -i ${LIBRARY} -O rc OUTPUT_VARIABLE resources
                ERROR_VARIABLE err RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${LIBRARY}: ${err}")
endif()

string(REPLACE "." ", " numbers "${VERSION}")
set(expected
  " FILEVERSION ${numbers}, 0\n"
  " PRODUCTVERSION ${numbers}, 0\n"
  "VALUE \"FileDescription\", \"${DESCRIPTION}\"\n"
  "VALUE \"FileVersion\", \"${VERSION}\"\n"
  "VALUE \"ProductName\", \"${NAME}\"\n"
  "VALUE \"ProductVersion\", \"${VERSION}\"\n")
foreach(line IN LISTS expected)
  string(FIND "${resources}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY}: no [${line}] in its version resource:\n${resources}")
  endif()
endforeach()
message(STATUS "version resource of ${LIBRARY}:\n${resources}")
