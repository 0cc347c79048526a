# Runs at install time, after the programs are in place: the commands
# PREFIX/bin/postpark and PREFIX/bin/postpark-cli, relative links so that the
# tree can be moved whole, and the menu entry that starts the window. All are
# listed in install_manifest.txt.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${root}/bin")
set(links)
foreach(program postpark postpark-cli)
  set(link "${root}/bin/${program}")
  message(STATUS "Installing: ${link}")
  file(CREATE_LINK "../${POSTPARK_PROGRAM_DIR}/${program}" "${link}" SYMBOLIC)
  list(APPEND links "${link}")
endforeach()

set(entry "${root}/share/applications/postpark.desktop")
message(STATUS "Installing: ${entry}")
set(POSTPARK_COMMAND "${CMAKE_INSTALL_PREFIX}/bin/postpark")
configure_file("${POSTPARK_DESKTOP_TEMPLATE}" "${entry}" @ONLY)

list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${links} "${entry}")
