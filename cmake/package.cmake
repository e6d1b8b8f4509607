# The release archive, <name>-<version>-win32.zip: the plugin DLL, as built, with the README and
# the CHANGELOG, in one folder named like the archive. Built by the package target; made
# reproducible afterwards by cmake/reproducible-archive.cmake.
install(TARGETS URLCharCodec RUNTIME DESTINATION .)
install(FILES README.md CHANGELOG.md DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
set(CPACK_RELEASE_CHANGELOG ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
set(CPACK_RELEASE_VERSION ${PROJECT_VERSION})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible-archive.cmake)
include(CPack)
