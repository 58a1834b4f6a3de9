# The installed program and its Debian package (CPack's DEB generator):
# /usr/bin/qelto-client, its desktop entry, the program icon in the hicolor
# theme and a manual page. Depends comes from dpkg-shlibdeps over the binary.
# scripts/package.sh builds the package from a build tree.

# The version and the platform word are the constant block's, so the package
# always says what the program sends to the site.
set(_constants ${PROJECT_SOURCE_DIR}/src/forms/client/constants.src)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_constants})
file(STRINGS ${_constants} _version_line REGEX "^text Version ")
file(STRINGS ${_constants} _word_line REGEX "^text PlatformWord ")
string(REGEX REPLACE "^text Version \"([^\"]*)\".*" "\\1" QELTO_VERSION "${_version_line}")
string(REGEX REPLACE "^text PlatformWord \"([^\"]*)\".*" "\\1" _platform_word "${_word_line}")
set(QELTO_SITE_HOST "${QELTO_SITE_HOST_PREFIX}${_platform_word}${QELTO_SITE_HOST_SUFFIX}")

set(_out ${CMAKE_BINARY_DIR}/package-files)
configure_file(${PROJECT_SOURCE_DIR}/packaging/qelto-client.desktop.in ${_out}/qelto-client.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/qelto-client.1.in ${_out}/qelto-client.1 @ONLY)

# The icon theme's sizes, drawn from the program icon by the picture tool.
set(_icon_sizes 48 128 256)
set(_icons)
foreach(size ${_icon_sizes})
  set(png ${_out}/icons/${size}/qelto-client.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/icons/${size}
    COMMAND qelto-picture icon ${PROJECT_SOURCE_DIR}/src/forms/client/program.ico ${png} --size ${size}
    DEPENDS qelto-picture ${PROJECT_SOURCE_DIR}/src/forms/client/program.ico
    COMMENT "Drawing the ${size}x${size} program icon")
  list(APPEND _icons ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(
  OUTPUT ${_out}/qelto-client.1.gz
  COMMAND gzip -9nc ${_out}/qelto-client.1 > ${_out}/qelto-client.1.gz
  DEPENDS ${_out}/qelto-client.1
  COMMENT "Compressing the manual page")
add_custom_target(qelto_package_files ALL DEPENDS ${_icons} ${_out}/qelto-client.1.gz)

install(TARGETS qelto-client RUNTIME DESTINATION bin)
install(FILES ${_out}/qelto-client.desktop DESTINATION share/applications)
install(FILES ${_out}/qelto-client.1.gz DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/qelto-client)
# Installing builds only what scripts/package.sh asks for, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _arch OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT _arch)
  set(_arch amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qelto-client)
set(CPACK_PACKAGE_VERSION ${QELTO_VERSION})
set(CPACK_PACKAGE_VENDOR "qelto")
set(CPACK_PACKAGE_CONTACT "qelto client team <client@qelto.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop micro-client for the qelto game platform (${QELTO_SITE_HOST})")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Starts the platform's games from a skinned launcher instead of a browser tab:
the games open in a resizable game window of their own, with full screen,
system-wide hotkeys, a boss key that hides the game and mutes the sound,
and a tray icon with a menu.

This build plays on the site ${QELTO_SITE_HOST}.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Texts of the windows are Chinese: a font that covers them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei | fonts-noto-cjk | fonts-arphic-uming")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
include(CPack)
