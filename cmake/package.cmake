# The release archive, <name>-<version>-win32.zip: the plugin DLL, stripped, with the README and
# the CHANGELOG, in one folder named like the archive. Built by the package target.
install(TARGETS URLCharCodec RUNTIME DESTINATION .)
install(FILES README.md CHANGELOG.md DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
set(CPACK_STRIP_FILES ON)
include(CPack)
