# Each test's time limit, a few times its own longest time, so that a hang fails within seconds
# and by the test's name. How long a test takes depends on the build's class, which TEST_TIMES
# names: bare (native, linux32: neither Wine nor a sanitizer), wine (win32 builds, run under
# Wine), asan (AddressSanitizer builds) or tsan (ThreadSanitizer). The test presets give 5 s to
# every test that sets no limit of its own.
set(TEST_TIMES bare CACHE STRING "The class of this build's test times: bare, wine, asan or tsan")
set_property(CACHE TEST_TIMES PROPERTY STRINGS bare wine asan tsan)
set(test_time_classes bare wine asan tsan)
if(NOT TEST_TIMES IN_LIST test_time_classes)
  message(FATAL_ERROR "TEST_TIMES is '${TEST_TIMES}', not one of: ${test_time_classes}")
endif()

# Where the tests run in an emulated machine (scripts/x86-32.sh), every limit is this many times
# its own. scripts/test.sh sets it for the 32-bit presets on a machine that runs 64-bit programs
# only.
set(TEST_TIME_SCALE 1 CACHE STRING "How many times its usual limit each test may take")
if(NOT TEST_TIME_SCALE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "TEST_TIME_SCALE is '${TEST_TIME_SCALE}', not a positive whole number")
endif()

# Sets var to the one of the four limits, in seconds, that is this build's class's.
function(time_limit var bare wine asan tsan)
  list(FIND test_time_classes ${TEST_TIMES} at)
  set(limits ${bare} ${wine} ${asan} ${tsan})
  list(GET limits ${at} limit)
  set(${var} ${limit} PARENT_SCOPE)
endfunction()

# limit_tests(BARE WINE ASAN TSAN TEST...): gives the tests this build's limit of the four.
function(limit_tests bare wine asan tsan)
  time_limit(limit ${bare} ${wine} ${asan} ${tsan})
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${limit})
endfunction()

# Scales the limit of every test that the calling directory added, or the test presets' 5 s for
# one without a limit, by TEST_TIME_SCALE. Call it once, after the directory's last test.
function(scale_time_limits)
  if(TEST_TIME_SCALE EQUAL 1)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT limit)
    if(NOT limit)
      set(limit 5)
    endif()
    math(EXPR limit "${limit} * ${TEST_TIME_SCALE}")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${limit})
  endforeach()
endfunction()
