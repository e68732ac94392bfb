# The Linux desktop edition: the program, its menu entry, its icons in the
# hicolor theme and its AppStream metainfo; a Debian package through CPack.
include(GNUInstallDirs)

install(TARGETS solvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES desktop/solvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/org.solvane.Solvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(SOLVANE_ICON_SIZES 16 32 48 256)
foreach(size ${SOLVANE_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/solvane.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/res/make_icon.py --png ${size} ${png}
    DEPENDS ${CMAKE_SOURCE_DIR}/res/make_icon.py)
  list(APPEND SOLVANE_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(solvane_icons ALL DEPENDS ${SOLVANE_PNGS})

# The package's documents, compressed as Debian keeps them.
set(SOLVANE_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
set(SOLVANE_MANPAGE ${CMAKE_BINARY_DIR}/doc/solvane.1.gz)
add_custom_command(OUTPUT ${SOLVANE_CHANGELOG} ${SOLVANE_MANPAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/desktop/changelog > ${SOLVANE_CHANGELOG}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/desktop/solvane.1 > ${SOLVANE_MANPAGE}
  DEPENDS desktop/changelog desktop/solvane.1)
add_custom_target(solvane_docs ALL DEPENDS ${SOLVANE_CHANGELOG} ${SOLVANE_MANPAGE})
install(FILES ${SOLVANE_CHANGELOG} desktop/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${SOLVANE_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Everything the rules above install, so that a package can be made from a
# build folder that built nothing else.
add_custom_target(desktop_edition DEPENDS solvane solvane_icons solvane_docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solvane)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "SOLVANE developers <developers@solvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play up to three sound files at once")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "SOLVANE is a one-window tool that plays up to three sound files at once,"
  "each track with its own volume, stereo balance and rate (speed and pitch"
  "together, stepped by a semitone or an octave), and for tracks 2 and 3 a"
  "delay before it starts. When every track has ended the panel resets itself,"
  "and with Loop ticked it plays them all again. It plays WAV, MP3, WMA, MIDI,"
  "FLAC, Ogg and M4A files through the desktop's sound server.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries it links come from dpkg-shlibdeps; what it loads at run time
# is named here: the plugins that play the formats, the MIDI soundfont and the
# face that shows the Japanese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, \
gstreamer1.0-libav, timgm6mb-soundfont, fonts-ipafont-gothic")
# GTK gives the desktop's file dialog where it is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-alsa, libgtk-3-0")
include(CPack)
