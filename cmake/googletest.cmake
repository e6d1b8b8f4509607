# GoogleTest built from the sources that Debian's googletest package installs, so that the
# same suites build for every target.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${GOOGLETEST_SOURCE_DIR}: install googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its sources are not ours to mend: g++ 12 warns falsely in them (-Wrestrict in std::string), and
# a passing build should print nothing that reads like a fault.
foreach(library gtest gtest_main)
  target_compile_options(${library} PRIVATE -w)
endforeach()
