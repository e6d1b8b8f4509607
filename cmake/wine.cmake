# Windows programs built here run under Wine, in a private prefix inside the build tree.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${WINE_PREFIX})
endif()

# Makes every test of the calling directory start after the prefix exists and end before the
# Wine server is stopped. One setup and one cleanup test serve the whole tree, since two
# concurrent first starts in one prefix race each other. Does nothing where tests run natively.
function(wine_fixture_for_directory)
  if(NOT DEFINED WINE_PREFIX)
    return()
  endif()
  get_property(defined GLOBAL PROPERTY URL_WINE_FIXTURE_DEFINED)
  if(NOT defined)
    set_property(GLOBAL PROPERTY URL_WINE_FIXTURE_DEFINED TRUE)
    add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-prefix.sh start ${WINE_PREFIX})
    add_test(NAME wine_shutdown COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-prefix.sh stop ${WINE_PREFIX})
    # A new prefix's first start takes about a second here, and up to half a minute on a new
    # and loaded machine.
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 60)
    set_tests_properties(wine_shutdown PROPERTIES FIXTURES_CLEANUP wine)
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests wine_prefix wine_shutdown)
  # Added to each test's own fixtures, which it may need as well.
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine)
  endforeach()
endfunction()
