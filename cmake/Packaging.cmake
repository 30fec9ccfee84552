# Installed files a desktop and a distribution expect, and the Debian package
# (`cpack --preset package`, or `cpack -G DEB` in any release build).

# The game's own data, found at run time relative to the program.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/images ${PROJECT_SOURCE_DIR}/assets/sounds
        DESTINATION ${CMAKE_INSTALL_DATADIR}/hebikagi)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/hebikagi-128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/hebikagi/icon)

# Menu entry, software-centre data, icons, manual and licence always go under
# share/ (DATAROOTDIR), also when the game's data goes to share/games.
set(_hk_dist ${PROJECT_SOURCE_DIR}/dist/linux)
install(FILES ${_hk_dist}/io.github.hebikagi.hebikagi.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${_hk_dist}/io.github.hebikagi.hebikagi.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/hebikagi-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps RENAME hebikagi.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/hebikagi.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${_hk_dist}/hebikagi.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME hebikagi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_VENDOR "Hebikagi Project")
set(CPACK_PACKAGE_CONTACT "Hebikagi Project <hebikagi@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese romaji typing game")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "A phrase appears with its hiragana reading; type the reading in romaji\n"
       "before its time runs out. Four modes (beginner, intermediate, advanced,\n"
       "survival) with all-time top-ten tables and an online ranking.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/hebikagi/hebikagi")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries come from dpkg-shlibdeps; the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
set(CPACK_GENERATOR DEB)
include(CPack)
