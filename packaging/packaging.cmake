# Desktop integration and the Debian package: the launcher, the AppStream metainfo, the icon in
# the hicolor theme and CPack's DEB generator. Included from the top-level CMakeLists.txt after
# the subdirectories, so orvanta::window, orvanta::document and the orvanta target exist.

include(GNUInstallDirs)

set(ORVANTA_APP_ID "org.orvanta.Orvanta")
set(ORVANTA_MAINTAINER "${ORVANTA_AUTHOR} <${ORVANTA_CONTACT}>" CACHE STRING
    "Maintainer named in the Debian package")
set(ORVANTA_HOMEPAGE "https://example.org/orvanta" CACHE STRING "Homepage named in the package and the metainfo")
set(ORVANTA_SCREENSHOT_URL "${ORVANTA_HOMEPAGE}/screenshot.png" CACHE STRING
    "Where software centres fetch docs/screenshot.png from")
# The fonts the package depends on: Liberation, which the window's layout was made with (the
# window asks for it by name), and DejaVu, which fontconfig gives for "sans-serif": the file
# dialogs, menus, tooltips and message boxes use it. With Liberation alone, a clean system
# resolves sans-serif to Liberation Mono. The look test runs with exactly these fonts.
set(ORVANTA_FONT_PACKAGES fonts-liberation fonts-dejavu-core)
# ORVANTA_ICON_SIZES, the sizes the icon is drawn at, comes from window/CMakeLists.txt.
set(_orvanta_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The release date and the release history come from the Debian changelog; its newest entry must
# be the version that project() names.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog _orvanta_changelog)
list(GET _orvanta_changelog 0 _orvanta_entry)
if(NOT _orvanta_entry MATCHES "^orvanta \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with an entry for orvanta")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog starts with version ${CMAKE_MATCH_1}, but the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
list(FILTER _orvanta_changelog INCLUDE REGEX "^ -- ")
list(GET _orvanta_changelog 0 _orvanta_trailer)
if(NOT _orvanta_trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no date in '${_orvanta_trailer}'")
endif()
set(_orvanta_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _orvanta_months ${CMAKE_MATCH_2} _orvanta_month)
math(EXPR _orvanta_month "${_orvanta_month} + 1")
math(EXPR _orvanta_day "${CMAKE_MATCH_1}")
string(LENGTH "${_orvanta_month}" _len)
if(_len EQUAL 1)
  set(_orvanta_month 0${_orvanta_month})
endif()
string(LENGTH "${_orvanta_day}" _len)
if(_len EQUAL 1)
  set(_orvanta_day 0${_orvanta_day})
endif()
set(ORVANTA_RELEASE_DATE ${CMAKE_MATCH_3}-${_orvanta_month}-${_orvanta_day})

# What the program does, one sentence each: the package's description, the metainfo's list and
# the manual page's list are made from it.
set(ORVANTA_FEATURES
  "Two envelopes drawn with the mouse shape the amplitude and the complexity of the figure from the first frame of the sequence to the last"
  "Two division factors, a point step of 1 to 30 degrees, the Float and Integer algorithms, seven colour modes (six colours and mixed colours) and six presets"
  "A live preview of the current frame, and preview playback of the whole sequence"
  "Saving the sequence as an ILDA file in format 0 (3D coordinates, indexed colour) or format 5 (2D coordinates, true colour), which any ILDA player reads"
  "Undo and redo of every change of the design"
  "Design files that keep a figure and reopen it exactly, also dropped onto the window or named on the command line"
  "ILDA files and preview pictures written from design files on the command line, without a window"
  "Live output of the frame on show to a laser over IDN"
  "The window in English and German, from the keyboard and with a screen reader"
)
set(_orvanta_features_xml)
set(_orvanta_features_man)
set(_orvanta_features_deb)
foreach(feature IN LISTS ORVANTA_FEATURES)
  string(REPLACE "&" "&amp;" _xml "${feature}")
  string(REPLACE "<" "&lt;" _xml "${_xml}")
  string(APPEND _orvanta_features_xml "      <li>${_xml}</li>\n")
  string(REPLACE "\\" "\\e" _man "${feature}")
  string(REPLACE "-" "\\-" _man "${_man}")
  string(APPEND _orvanta_features_man ".IP \\(bu 2\n${_man}.\n")
  # A control file's description lines stay within 80 columns: each item wrapped, its later
  # lines indented under its text.
  string(REPLACE " " ";" _words "${feature}.")
  set(_line " -")
  foreach(word IN LISTS _words)
    string(LENGTH "${_line} ${word}" _length)
    if(_length GREATER 76)
      string(APPEND _orvanta_features_deb "${_line}\n")
      set(_line "   ${word}")
    else()
      string(APPEND _line " ${word}")
    endif()
  endforeach()
  string(APPEND _orvanta_features_deb "${_line}\n")
endforeach()
string(REGEX REPLACE "\n$" "" ORVANTA_FEATURES_XML "${_orvanta_features_xml}")
string(REGEX REPLACE "\n$" "" ORVANTA_FEATURES_MAN "${_orvanta_features_man}")

# The metainfo and the manual page take the version, the date, the author and the contact from
# the settings above; the metainfo is XML, so its texts are escaped.
foreach(name ORVANTA_AUTHOR ORVANTA_CONTACT ORVANTA_HOMEPAGE ORVANTA_SCREENSHOT_URL)
  string(REPLACE "&" "&amp;" _xml "${${name}}")
  string(REPLACE "<" "&lt;" _xml "${_xml}")
  string(REPLACE ">" "&gt;" _xml "${_xml}")
  set(_orvanta_xml_${name} "${_xml}")
endforeach()
block(SCOPE_FOR VARIABLES)
  foreach(name ORVANTA_AUTHOR ORVANTA_CONTACT ORVANTA_HOMEPAGE ORVANTA_SCREENSHOT_URL)
    set(${name} "${_orvanta_xml_${name}}")
  endforeach()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${ORVANTA_APP_ID}.metainfo.xml.in
                 ${_orvanta_out}/${ORVANTA_APP_ID}.metainfo.xml @ONLY)
endblock()
configure_file(${CMAKE_CURRENT_LIST_DIR}/orvanta.1.in ${_orvanta_out}/orvanta.1 @ONLY)
# The launcher and the MIME database entry take the design files' type and suffix from the document
# library, as the window's file dialogs do.
configure_file(${CMAKE_CURRENT_LIST_DIR}/${ORVANTA_APP_ID}.desktop.in ${_orvanta_out}/${ORVANTA_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${ORVANTA_APP_ID}.mime.xml.in ${_orvanta_out}/${ORVANTA_APP_ID}.mime.xml @ONLY)
# What scripts/check-package needs to know of this build, said once.
string(REPLACE ";" " " _orvanta_sizes "${ORVANTA_ICON_SIZES}")
string(REPLACE ";" " " _orvanta_fonts "${ORVANTA_FONT_PACKAGES}")
file(CONFIGURE OUTPUT ${_orvanta_out}/facts.sh CONTENT [[
app_id="@ORVANTA_APP_ID@"
version="@PROJECT_VERSION@"
icon_sizes="@_orvanta_sizes@"
font_packages="@_orvanta_fonts@"
metainfo="@_orvanta_out@/@ORVANTA_APP_ID@.metainfo.xml"
desktop="@_orvanta_out@/@ORVANTA_APP_ID@.desktop"
mime="@_orvanta_out@/@ORVANTA_APP_ID@.mime.xml"
package_settings="@_orvanta_out@/package-settings.cmake"
]] @ONLY)

# What a second build of the package needs to be made as this one is: scripts/check-package
# builds the package again from these settings in another folder and compares the two.
set(_orvanta_cache "set(ORVANTA_BUILD_TESTS OFF CACHE BOOL \"\")\nset(ORVANTA_BUILD_BENCH OFF CACHE BOOL \"\")\n")
foreach(name CMAKE_BUILD_TYPE CMAKE_CXX_COMPILER CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS ORVANTA_HARDEN
             ORVANTA_SANITIZE ORVANTA_TSAN ORVANTA_WERROR ORVANTA_AUTHOR ORVANTA_CONTACT ORVANTA_MAINTAINER
             ORVANTA_HOMEPAGE ORVANTA_SCREENSHOT_URL)
  string(APPEND _orvanta_cache "set(${name} [==[${${name}}]==] CACHE STRING \"\")\n")
endforeach()
file(WRITE ${_orvanta_out}/package-settings.cmake "${_orvanta_cache}")

# The PNG icons are drawn by the same code as the window icon, so the two never drift apart.
add_executable(render_icons ${CMAKE_CURRENT_LIST_DIR}/render_icons.cpp)
target_link_libraries(render_icons PRIVATE orvanta::window)

set(_orvanta_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
set(_orvanta_icon_pngs)
foreach(size IN LISTS ORVANTA_ICON_SIZES)
  list(APPEND _orvanta_icon_pngs ${_orvanta_icon_dir}/${size}x${size}/apps/orvanta.png)
endforeach()

# Qt keeps a few allocations until exit; a leak report must not fail a sanitizer build.
add_custom_command(
  OUTPUT ${_orvanta_icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:render_icons> ${_orvanta_icon_dir} ${ORVANTA_ICON_SIZES}
  DEPENDS render_icons
  COMMENT "Rendering the application icon"
  VERBATIM
)
# Debian wants the changelog and the manual page compressed, without a time stamp in the header.
add_custom_command(
  OUTPUT ${_orvanta_out}/changelog.gz ${_orvanta_out}/orvanta.1.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${_orvanta_out}/changelog.gz
  COMMAND gzip -9nc ${_orvanta_out}/orvanta.1 > ${_orvanta_out}/orvanta.1.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog ${_orvanta_out}/orvanta.1
  COMMENT "Compressing the changelog and the manual page"
)
add_custom_target(orvanta_icons ALL DEPENDS ${_orvanta_icon_pngs} ${_orvanta_out}/changelog.gz
                  ${_orvanta_out}/orvanta.1.gz)

install(FILES ${_orvanta_out}/${ORVANTA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_orvanta_out}/${ORVANTA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The design files' MIME type; shared-mime-info's trigger rebuilds the database on install.
install(FILES ${_orvanta_out}/${ORVANTA_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${ORVANTA_APP_ID}.xml)
foreach(size IN LISTS ORVANTA_ICON_SIZES)
  install(FILES ${_orvanta_icon_dir}/${size}x${size}/apps/orvanta.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvanta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_orvanta_out}/orvanta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_orvanta_out}/changelog.gz ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
  "Orvanta designs animated curve figures for laser projectors and saves them as\n"
  "ILDA files. A figure is the sum of two rotating terms.\n"
  "${_orvanta_features_deb}"
  "The manual page orvanta(1) and the README describe it in detail.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips its packages: no symbols, no .comment and .note sections.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip.cmake)
set(CPACK_ORVANTA_STRIP "${CMAKE_STRIP}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_ORVANTA_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANTA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANTA_HOMEPAGE}")
# dpkg-shlibdeps turns the libraries the program links (Qt 6 and the C++ runtime) into Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${ORVANTA_FONT_PACKAGES}")
# Qt's own texts (file dialogs, standard buttons, text fields' menus) in the user's language; the
# program's own translations are built into it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
