# Run by cpack once the package's files are staged, before it archives them
# (CPACK_PRE_BUILD_SCRIPTS), so that two packages of one commit are the same
# bytes whoever makes them and whenever (PackageBuilt.cmake does the rest):
# - every directory is 0755, whatever the umask it was made under (the files'
#   modes are set by the install rules);
# - the time stamps of the files and of the archive members are
#   SOURCE_DATE_EPOCH when it is set, and otherwise the date of the commit the
#   source tree is at.
file(GLOB_RECURSE staged_dirs LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER staged_dirs EXCLUDE REGEX "^$")
foreach(path IN LISTS staged_dirs)
  if(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C "${CPACK_DBSHELL_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_failed
    ERROR_QUIET)
  if(NOT git_failed AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "${CPACK_DBSHELL_SOURCE_DIR} has no git history and SOURCE_DATE_EPOCH is not "
                    "set: the package's time stamps are the time it is made")
  endif()
endif()
