# What `cmake --install` puts under the prefix, and the Debian package that
# cpack makes of the same files and of two that only Debian reads.
include(GNUInstallDirs)

# The manual page and the changelog are installed compressed as Debian asks:
# gzip -9n, best compression and no name or time stamp in the header, so that
# the bytes depend on the text alone. Both are made with the shell, so that
# building the shell is all an installation needs.
find_program(DBSHELL_GZIP gzip REQUIRED)
function(dbshell_gzip source target)
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/gz/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${DBSHELL_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${copy}.gz)
  add_dependencies(dbshell ${target})
endfunction()
dbshell_gzip(${PROJECT_SOURCE_DIR}/man/dbshell.1 dbshell-man)
# HELP names this copy, beside the shell where it was built, as the page to
# read with man -l; an installed shell names man dbshell.
file(RELATIVE_PATH built_manual ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/gz/dbshell.1.gz)
target_compile_definitions(dbshell PRIVATE DBSHELL_BUILT_MANUAL="${built_manual}")
dbshell_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog dbshell-changelog)

install(TARGETS dbshell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripping (cpack strips, as does `cmake --install --strip`) also drops the
# compiler's version notes, which nothing reads, as Debian's own tools do.
string(CONFIGURE [[
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND "@CMAKE_STRIP@" --remove-section=.comment --remove-section=.note
              "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/dbshell"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
]] strip_notes @ONLY)
install(CODE "${strip_notes}")
install(FILES ${PROJECT_BINARY_DIR}/gz/dbshell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/gz/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Read by lintian only, so left out of a plain installation.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME dbshell
        COMPONENT debian EXCLUDE_FROM_ALL)

# The project has no e-mail address (README.md, "Reporting bugs").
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
# One package of both components: the plain installation's files and the
# lintian overrides.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the shared libraries the binary links (libc, libstdc++,
# readline), as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directory modes and time stamps that do not depend on who makes the package
# or when.
set(CPACK_DBSHELL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageStaged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageBuilt.cmake)
include(CPack)
