# Builds the release archive with CPack, unpacks it, and fails unless it holds exactly the DLL,
# the README and the CHANGELOG in one folder, the DLL being the one built, and the host emulator
# loads the unpacked DLL and calls a method of it. Its version resource is checked as well.
# cmake -DCPACK=... -DCONFIG=CPackConfig.cmake -DBUILT_DLL=... -DNAME=... -DVERSION=... -DWINDRES=...
#       -DDESCRIPTION=... -P check_package.cmake -- URLHOST-COMMAND...
include(${CMAKE_CURRENT_LIST_DIR}/script_command.cmake)
command_after_separator(urlhost)

get_filename_component(package_dir ${CONFIG} DIRECTORY)
set(folder ${NAME}-${VERSION}-win32)
set(archive ${package_dir}/${folder}.zip)
execute_process(COMMAND ${CPACK} -G ZIP --config ${CONFIG} WORKING_DIRECTORY ${package_dir}
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${archive})
  message(FATAL_ERROR "cpack did not make ${archive}:\n${log}")
endif()

set(unpacked ${CMAKE_CURRENT_BINARY_DIR}/unpacked)
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${unpacked}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot unpack ${archive}")
endif()
file(GLOB_RECURSE contents RELATIVE ${unpacked} ${unpacked}/*)
list(SORT contents)
set(expected ${folder}/CHANGELOG.md ${folder}/README.md ${folder}/${NAME}.dll)
if(NOT contents STREQUAL expected)
  message(FATAL_ERROR "${archive} holds [${contents}], expected [${expected}]")
endif()

set(plugin ${unpacked}/${folder}/${NAME}.dll)
file(SHA256 ${plugin} packed_sum)
file(SHA256 ${BUILT_DLL} built_sum)
if(NOT packed_sum STREQUAL built_sum)
  message(FATAL_ERROR "${archive} holds another ${NAME}.dll than ${BUILT_DLL}")
endif()
function(expect_output expected)
  execute_process(COMMAND ${urlhost} --plugin ${plugin} ${ARGN} OUTPUT_VARIABLE out
                  ERROR_VARIABLE err RESULT_VARIABLE code)
  if(NOT code EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "urlhost ${ARGN} with the unpacked plugin: exit ${code}\n"
                        "stdout: [${out}], expected [${expected}]\nstderr: ${err}")
  endif()
endfunction()
set(decl "(theStr as String) as String")
expect_output("interface version 5\nURLCharEncode${decl}\nURLCharDecode${decl}\n" --list)
expect_output("a%20b%7E\n" URLCharEncode "a b~")

set(LIBRARY ${plugin})
include(${CMAKE_CURRENT_LIST_DIR}/check_version.cmake)
file(SIZE ${archive} size)
message(STATUS "${archive}: ${size} bytes, holding ${contents}")
