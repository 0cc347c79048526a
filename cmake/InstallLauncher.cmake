# Runs at install time, after the program is in place: the command
# PREFIX/bin/postpark, a relative link so that the tree can be moved whole, and
# the menu entry that starts it. Both are listed in install_manifest.txt.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

set(link "${root}/bin/postpark")
message(STATUS "Installing: ${link}")
file(MAKE_DIRECTORY "${root}/bin")
file(CREATE_LINK "../${POSTPARK_PROGRAM_DIR}/postpark" "${link}" SYMBOLIC)

set(entry "${root}/share/applications/postpark.desktop")
message(STATUS "Installing: ${entry}")
set(POSTPARK_COMMAND "${CMAKE_INSTALL_PREFIX}/bin/postpark")
configure_file("${POSTPARK_DESKTOP_TEMPLATE}" "${entry}" @ONLY)

list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}" "${entry}")
