# Run by cpack on each .deb it has made, before it copies it to the build
# directory (CPACK_POST_BUILD_SCRIPTS). cpack gives the members of the ar
# archive (debian-binary, control.tar.gz, data.tar.gz) the modes of its
# scratch files, and so the umask; here each member's mode becomes 0644, as
# dpkg-deb writes it. The mode is an 8-byte field at offset 40 of a member's
# 60-byte header, and the headers follow one another after the 8-byte
# "!<arch>\n", each member padded to an even size.
set(member_mode "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
file(WRITE "${member_mode}" "100644  ")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${deb}" deb_size)
  file(READ "${deb}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${deb} is not an ar archive")
  endif()
  set(offset 8)
  while(offset LESS deb_size)
    file(READ "${deb}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: no member size at offset ${offset}")
    endif()
    math(EXPR mode_offset "${offset} + 40")
    execute_process(
      COMMAND dd "of=${deb}" bs=1 seek=${mode_offset} conv=notrunc status=none
      INPUT_FILE "${member_mode}"
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
