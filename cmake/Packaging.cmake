# Installed files a desktop and a distribution expect, and the Debian package
# (`cpack --preset package`, or `cpack -G DEB` in any release build).

# The game's own data, found at run time relative to the program.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/images ${PROJECT_SOURCE_DIR}/assets/sounds
        DESTINATION ${CMAKE_INSTALL_DATADIR}/hebikagi COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/hebikagi-128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/hebikagi/icon COMPONENT game)

# Menu entry, software-centre data, icons, manual and licence always go under
# share/ (DATAROOTDIR), also when the game's data goes to share/games.
set(_hk_dist ${PROJECT_SOURCE_DIR}/dist/linux)
install(FILES ${_hk_dist}/io.github.hebikagi.hebikagi.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT game)
install(FILES ${_hk_dist}/io.github.hebikagi.hebikagi.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT game)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/hebikagi-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps RENAME hebikagi.png COMPONENT game)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/hebikagi.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT game)
install(FILES ${_hk_dist}/hebikagi.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)

set(CPACK_PACKAGE_NAME hebikagi)
# Two packages: the game (hebikagi) and the ranking service (hebikagi-ranking),
# so the game does not pull in the service's web and database libraries.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game ranking)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME hebikagi)
set(CPACK_DEBIAN_RANKING_PACKAGE_NAME hebikagi-ranking)
set(CPACK_DEBIAN_RANKING_PACKAGE_SECTION net)
# Each package's description starts with its own summary line; an empty common
# summary keeps CPack from putting the project's description before both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
string(CONCAT CPACK_DEBIAN_GAME_DESCRIPTION
       "Japanese romaji typing game\n"
       "A phrase appears with its hiragana reading; type the reading in romaji\n"
       "before its time runs out. Four modes (beginner, intermediate, advanced,\n"
       "survival) with all-time top-ten tables and an online ranking.")
string(CONCAT CPACK_DEBIAN_RANKING_DESCRIPTION
       "online ranking service for the Hebikagi typing game\n"
       "Takes the game's score entries, checks their check value and serves the\n"
       "ranking pages; keeps the entries in SQLite or PostgreSQL.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_VENDOR "Hebikagi Project")
set(CPACK_PACKAGE_CONTACT "Hebikagi Project <hebikagi@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/hebikagi/hebikagi")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries come from dpkg-shlibdeps; the game's font is read at run time.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
set(CPACK_GENERATOR DEB)
include(CPack)
