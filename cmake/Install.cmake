# The installed layout. The program finds everything it keeps beside itself, so
# it lives in a folder of its own with a command in PREFIX/bin and a menu entry:
#
#   PREFIX/lib/postpark/postpark              the program
#   PREFIX/lib/postpark/postpark-cli          the command line, beside it: the same settings
#   PREFIX/lib/postpark/list/*.lst            the shipped language definitions
#   PREFIX/lib/postpark/doc/postpark/         the help page
#   PREFIX/lib/postpark/postpark.qss.example  a style sheet to start from
#   PREFIX/bin/postpark                       a link to the program
#   PREFIX/bin/postpark-cli                   a link to the command line
#   PREFIX/share/applications/postpark.desktop
#   PREFIX/share/icons/hicolor/64x64/apps/postpark.png
#   PREFIX/share/man/man1/postpark-cli.1                 the command line's manual page
#   PREFIX/share/bash-completion/completions/postpark-cli  its completion in bash
set(POSTPARK_PROGRAM_DIR lib/postpark)

install(TARGETS postpark postpark-cli RUNTIME DESTINATION ${POSTPARK_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/list/
  DESTINATION ${POSTPARK_PROGRAM_DIR}/list
  FILES_MATCHING PATTERN "*.lst")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/postpark/
  DESTINATION ${POSTPARK_PROGRAM_DIR}/doc/postpark)
install(FILES ${PROJECT_SOURCE_DIR}/resources/postpark.qss
  DESTINATION ${POSTPARK_PROGRAM_DIR}
  RENAME postpark.qss.example)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/brindletools.png
  DESTINATION share/icons/hicolor/64x64/apps
  RENAME postpark.png)
install(FILES ${CMAKE_BINARY_DIR}/man/postpark-cli.1 DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/src/cli/postpark-cli.bash-completion
  DESTINATION share/bash-completion/completions
  RENAME postpark-cli)

# The link and the menu entry name the install prefix, which is known only when
# installing (cmake --install --prefix).
install(CODE "
  set(POSTPARK_PROGRAM_DIR \"${POSTPARK_PROGRAM_DIR}\")
  set(POSTPARK_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/resources/postpark.desktop.in\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallLauncher.cmake)
