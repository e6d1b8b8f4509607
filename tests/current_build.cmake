# Whether a Ninja build tree has nothing left to build for a target. A build whose sources changed
# after it ran gives other bytes than a fresh build of the same sources. That is no fault of
# reproducibility, and the tests name it as what it is.

# Sets out_var to TRUE when ninja would build nothing for target in dir, else to FALSE.
function(build_is_current ninja dir target out_var)
  execute_process(COMMAND ${ninja} -C ${dir} -n ${target} OUTPUT_VARIABLE plan ERROR_VARIABLE plan
                  RESULT_VARIABLE failed)
  if(NOT failed AND plan MATCHES "ninja: no work to do")
    set(${out_var} TRUE PARENT_SCOPE)
  else()
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()
