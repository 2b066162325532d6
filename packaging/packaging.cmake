# Desktop integration and the Debian package: the launcher, the AppStream metainfo, the icon in
# the hicolor theme and CPack's DEB generator. Included from the top-level CMakeLists.txt after
# the subdirectories, so orvanta::window and the orvanta target exist.

include(GNUInstallDirs)

set(ORVANTA_APP_ID "org.orvanta.Orvanta")
set(ORVANTA_MAINTAINER "${ORVANTA_AUTHOR} <${ORVANTA_CONTACT}>" CACHE STRING
    "Maintainer named in the Debian package")
set(ORVANTA_HOMEPAGE "https://example.org/orvanta" CACHE STRING "Homepage named in the Debian package")

# The PNG icons are drawn by the same code as the window icon, so the two never drift apart.
add_executable(render_icons ${CMAKE_CURRENT_LIST_DIR}/render_icons.cpp)
target_link_libraries(render_icons PRIVATE orvanta::window)

set(ORVANTA_ICON_SIZES 16 32 48 64 128 256)
set(_orvanta_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
set(_orvanta_icon_pngs)
foreach(size IN LISTS ORVANTA_ICON_SIZES)
  list(APPEND _orvanta_icon_pngs ${_orvanta_icon_dir}/${size}x${size}/apps/orvanta.png)
endforeach()

# Qt keeps a few allocations until exit; a leak report must not fail a sanitizer build.
add_custom_command(
  OUTPUT ${_orvanta_icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:render_icons> ${_orvanta_icon_dir}
  DEPENDS render_icons
  COMMENT "Rendering the application icon"
  VERBATIM
)
add_custom_target(orvanta_icons ALL DEPENDS ${_orvanta_icon_pngs})

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ORVANTA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ORVANTA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The design files' MIME type; shared-mime-info's trigger rebuilds the database on install.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ORVANTA_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${ORVANTA_APP_ID}.xml)
foreach(size IN LISTS ORVANTA_ICON_SIZES)
  install(FILES ${_orvanta_icon_dir}/${size}x${size}/apps/orvanta.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvanta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${ORVANTA_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${ORVANTA_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ORVANTA_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# CPack indents each line of the long description by one space, as a control file wants.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Orvanta shapes a figure from two rotating terms whose amplitude and complexity\n"
  "follow two envelopes drawn with the mouse, shows each frame on a live preview,\n"
  "plays the sequence and saves it as an ILDA file (format 0, 3D coordinates with\n"
  "indexed colour).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANTA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANTA_HOMEPAGE}")
# dpkg-shlibdeps turns the libraries the program links (Qt 6 and the C++ runtime) into Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
