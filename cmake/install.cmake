# `cmake --install build/release --prefix PREFIX` puts the program in
# PREFIX/bin, its packaged content in PREFIX/share/drumpads/content (where the
# program looks when there is none beside it), the icon in the hicolor theme and
# a menu entry in PREFIX/share/applications named after the application's id,
# with its software-centre description in PREFIX/share/metainfo. Data and settings stay in the XDG
# folders of the user. The layout is fixed (bin/, share/): the program finds its
# content from its own folder.
install(TARGETS drumpads RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_BINARY_DIR}/content/ DESTINATION share/drumpads/content
        PATTERN desktop EXCLUDE)
# The content-server tree: the program's mirror while none is configured.
install(DIRECTORY ${PROJECT_BINARY_DIR}/server/ DESTINATION share/drumpads/server)
install(FILES ${PROJECT_BINARY_DIR}/content/desktop/drumpads.png
        DESTINATION share/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/org.drumpads.drumpads.metainfo.xml DESTINATION share/metainfo)
# The entry names the program by its full path, so it starts from the menu
# whether or not PREFIX/bin is on the PATH; the prefix is only known when the
# install runs. A path with blanks or other special characters is quoted and
# escaped the way menu entries want it, so it stays one program path.
install(CODE [[
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/org.drumpads.drumpads.desktop")
  set(program "${CMAKE_INSTALL_PREFIX}/bin/drumpads")
  string(REPLACE "%" "%%" program "${program}")
  if(NOT program MATCHES "^[A-Za-z0-9/._+%-]+$")
    string(REPLACE "\\" "\\\\\\\\" program "${program}")
    string(REPLACE "\"" "\\\\\"" program "${program}")
    string(REPLACE "`" "\\\\`" program "${program}")
    string(REPLACE "$" "\\\\$" program "${program}")
    set(program "\"${program}\"")
  endif()
  message(STATUS "Installing: ${entry}")
  file(WRITE "${entry}"
"[Desktop Entry]
Type=Application
Name=drumpads
GenericName=Drum Pads
Comment=Play drum pads with the mouse, touch, the keyboard or a MIDI controller
Exec=${program}
Icon=drumpads
Terminal=false
Categories=AudioVideo;Audio;Music;
Keywords=drum;pads;percussion;midi;
")
]])
