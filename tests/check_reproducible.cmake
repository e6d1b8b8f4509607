# Builds the plugin DLL and the release archive once more, in a clean directory of their own,
# and fails unless both are byte for byte those of the first build, or when a build directory's
# or the sources' path shows in the DLL. Prints both SHA-256 sums.
# cmake -DSOURCE_DIR=... -DFIRST_BUILD=... -DSECOND_BUILD=... -DGENERATOR=... -DTOOLCHAIN=...
#       -DBUILD_TYPE=... -DCPACK=... -DDLL_NAME=... -DARCHIVE_NAME=... -P check_reproducible.cmake
function(run what)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${log}")
  endif()
endfunction()

file(REMOVE_RECURSE ${SECOND_BUILD})
run("configuring ${SECOND_BUILD}" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SECOND_BUILD}
    -G ${GENERATOR} --toolchain ${TOOLCHAIN} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DBUILD_TESTING=OFF
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
run("building the DLL in ${SECOND_BUILD}" ${CMAKE_COMMAND} --build ${SECOND_BUILD}
    --target URLCharCodec)
run("packing in ${SECOND_BUILD}" ${CMAKE_COMMAND} -E chdir ${SECOND_BUILD}
    ${CPACK} -G ZIP --config ${SECOND_BUILD}/CPackConfig.cmake)

set(faults "")
foreach(file bin/${DLL_NAME} ${ARCHIVE_NAME})
  file(SHA256 ${FIRST_BUILD}/${file} first)
  file(SHA256 ${SECOND_BUILD}/${file} second)
  if(first STREQUAL second)
    message(STATUS "${first}  ${file}, in both builds")
  else()
    string(APPEND faults "\n  ${file} differs: ${first} and ${second}")
  endif()
endforeach()

file(READ ${FIRST_BUILD}/bin/${DLL_NAME} dll HEX)
foreach(path ${SOURCE_DIR} ${FIRST_BUILD} ${SECOND_BUILD})
  string(HEX "${path}" path_hex)
  string(FIND "${dll}" "${path_hex}" at)
  if(NOT at EQUAL -1)
    string(APPEND faults "\n  ${DLL_NAME} holds the path ${path}")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "the builds are not reproducible:${faults}")
endif()
