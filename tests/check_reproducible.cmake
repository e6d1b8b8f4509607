# Builds the plugin DLL and the release archive twice more, at two other paths, each from its own
# copy of the sources without git metadata. Fails unless both give the first build's bytes, or
# when a source or build path shows in the DLL, and prints the SHA-256 sums. It names a first
# build that is out of date with its sources as such, since that build cannot give fresh bytes.
# cmake -DSOURCE_DIR=... -DFIRST_BUILD=... -DSECOND_BUILD=... -DGENERATOR=... -DTOOLCHAIN=...
#       -DBUILD_TYPE=... -DCPACK=... -DNINJA=... -DDLL_NAME=... -DARCHIVE_NAME=...
#       -P check_reproducible.cmake
include(${CMAKE_CURRENT_LIST_DIR}/current_build.cmake)
function(run what)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${log}")
  endif()
endfunction()

build_is_current(${NINJA} ${FIRST_BUILD} URLCharCodec current)
if(NOT current)
  message(FATAL_ERROR "${FIRST_BUILD} is out of date with the sources: build it, then test again")
endif()

# A copy of the sources as a source archive would unpack them: no build tree, no git metadata.
function(copy_sources to)
  file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/* ${SOURCE_DIR}/.[!.]*)
  list(REMOVE_ITEM entries build .git)
  foreach(entry IN LISTS entries)
    file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${to})
  endforeach()
endfunction()

file(REMOVE_RECURSE ${SECOND_BUILD})
set(builds ${SECOND_BUILD}/one/build ${SECOND_BUILD}/other-path/tree/build)
foreach(build IN LISTS builds)
  get_filename_component(source ${build} DIRECTORY)
  copy_sources(${source})
  run("configuring ${build}" ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
      --toolchain ${TOOLCHAIN} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DBUILD_TESTING=OFF
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
  run("building the DLL in ${build}" ${CMAKE_COMMAND} --build ${build} --target URLCharCodec)
  run("packing in ${build}" ${CMAKE_COMMAND} -E chdir ${build}
      ${CPACK} -G ZIP --config ${build}/CPackConfig.cmake)
endforeach()

set(faults "")
foreach(file bin/${DLL_NAME} ${ARCHIVE_NAME})
  file(SHA256 ${FIRST_BUILD}/${file} first)
  foreach(build IN LISTS builds)
    file(SHA256 ${build}/${file} again)
    if(NOT first STREQUAL again)
      string(APPEND faults "\n  ${file} differs: ${first} here, ${again} in ${build}")
    endif()
  endforeach()
  message(STATUS "${first}  ${file}")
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
