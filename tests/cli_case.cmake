# Runs one urlhost command and checks its exit code, its output (exact, or by a regex) and its
# message.
# cmake -DEXPECT_CODE=N [-DEXPECT_OUT=text] [-DEXPECT_OUT_MATCH=regex] [-DEXPECT_ERR=regex]
#       [-DINPUT=text | -DINPUT_FROM=path] -P cli_case.cmake -- COMMAND...
# In EXPECT_OUT and INPUT, \n and \r stand for newline and carriage return. INPUT_FROM gives
# standard input from an existing path, which may be one that cannot be read.
include(${CMAKE_CURRENT_LIST_DIR}/script_command.cmake)
command_after_separator(command)

function(unescape var)
  string(REPLACE "\\n" "\n" text "${${var}}")
  string(REPLACE "\\r" "\r" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

string(RANDOM LENGTH 12 tag)
set(input_option "")
if(DEFINED INPUT)
  unescape(INPUT)
  set(input_file "${CMAKE_CURRENT_BINARY_DIR}/cli-input-${tag}")
  file(WRITE "${input_file}" "${INPUT}")
  set(input_option INPUT_FILE "${input_file}")
elseif(DEFINED INPUT_FROM)
  set(input_option INPUT_FILE "${INPUT_FROM}")
endif()

# Through a file read as hex, since a captured or text-read variable loses carriage returns.
set(output_file "${CMAKE_CURRENT_BINARY_DIR}/cli-output-${tag}")
execute_process(COMMAND ${command} ${input_option}
                OUTPUT_FILE "${output_file}" ERROR_VARIABLE err RESULT_VARIABLE code)
file(READ "${output_file}" out_hex HEX)
file(READ "${output_file}" out)
file(REMOVE "${output_file}")
if(DEFINED input_file)
  file(REMOVE "${input_file}")
endif()

if(NOT code STREQUAL EXPECT_CODE)
  message(FATAL_ERROR "exit ${code}, expected ${EXPECT_CODE}\nstdout: ${out}\nstderr: ${err}")
endif()
if(DEFINED EXPECT_OUT)
  unescape(EXPECT_OUT)
  string(HEX "${EXPECT_OUT}" expected_hex)
  if(NOT out_hex STREQUAL expected_hex)
    message(FATAL_ERROR "output [${out}] (${out_hex}), expected [${EXPECT_OUT}] (${expected_hex})\nstderr: ${err}")
  endif()
endif()
if(DEFINED EXPECT_OUT_MATCH AND NOT out MATCHES "${EXPECT_OUT_MATCH}")
  message(FATAL_ERROR "output [${out}] does not match [${EXPECT_OUT_MATCH}]")
endif()
if(DEFINED EXPECT_ERR AND NOT err MATCHES "${EXPECT_ERR}")
  message(FATAL_ERROR "message [${err}] does not match [${EXPECT_ERR}]")
endif()
