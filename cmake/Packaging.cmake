# What `cmake --install` puts under the prefix, and the Debian package that
# `cpack -G DEB` makes of the same files in a release build.
include(GNUInstallDirs)

install(TARGETS dbshell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/dbshell.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(DBSHELL_PACKAGE_MAINTAINER "dbshell developers" CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dbshell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# The long description, as dpkg shows it: one paragraph of lines.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "dbshell reads statements of a small command language, one per line,\n"
       "from standard input: CREATE TABLE, INSERT INTO, SHOW, SAVE, OPEN, CLOSE\n"
       "and EXIT; UPDATE and DELETE are checked but change nothing. Tables live\n"
       "in memory, column by column; SAVE writes the session's statements to a\n"
       "text file and OPEN replays one. At a terminal it offers line editing,\n"
       "history and completion with GNU readline.")
set(CPACK_PACKAGE_CONTACT ${DBSHELL_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the shared libraries the binary links (libc, libstdc++,
# readline), as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
