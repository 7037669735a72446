# `cmake --install` rules for the standalone app and the plug-in bundles.
#
# Two layouts. "user" (the default when no prefix is given): the prefix is the home folder of
# whoever runs `cmake --install`, and everything goes where a single user's hosts and desktop
# look without root rights: ~/.local/bin, ~/.lv2, ~/.vst3, ~/.local/share/applications and
# ~/.local/share/icons. "system" (the default when CMAKE_INSTALL_PREFIX is given at the first
# configure, e.g. /usr/local): bin, lib/lv2, lib/vst3 and share under the prefix, the folders
# LV2 and VST3 hosts search on Linux. Either way `cmake --install --prefix DIR` puts everything
# under DIR, and DESTDIR stages it.

# The user layout's prefix is the text $ENV{HOME} itself: CMake copies the prefix unexpanded
# into its install scripts, so the home folder is read when installing, not when configuring.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "\$ENV{HOME}" CACHE PATH "Install prefix (\$ENV{HOME}: the installing user's home)" FORCE)
  set(qtarn_default_layout user)
else()
  set(qtarn_default_layout system)
endif()
set(QTARN_INSTALL_LAYOUT ${qtarn_default_layout} CACHE STRING "Install layout: user or system")
set_property(CACHE QTARN_INSTALL_LAYOUT PROPERTY STRINGS user system)

# Build folders configured before kept the configuring user's home as their prefix.
if(QTARN_INSTALL_LAYOUT STREQUAL "user" AND CMAKE_INSTALL_PREFIX STREQUAL "$ENV{HOME}")
  set(CMAKE_INSTALL_PREFIX "\$ENV{HOME}" CACHE PATH "Install prefix (\$ENV{HOME}: the installing user's home)" FORCE)
endif()

if(QTARN_INSTALL_LAYOUT STREQUAL "user")
  install(CODE "
    if(NOT CMAKE_INSTALL_PREFIX)
      message(FATAL_ERROR \"HOME is not set: install with --prefix DIR\")
    endif()
  ")
  set(QTARN_BIN_DIR .local/bin)
  set(QTARN_LV2_DIR .lv2)
  set(QTARN_VST3_DIR .vst3)
  set(QTARN_SHARE_DIR .local/share)
elseif(QTARN_INSTALL_LAYOUT STREQUAL "system")
  set(QTARN_BIN_DIR bin)
  set(QTARN_LV2_DIR lib/lv2)
  set(QTARN_VST3_DIR lib/vst3)
  set(QTARN_SHARE_DIR share)
else()
  message(FATAL_ERROR "QTARN_INSTALL_LAYOUT must be user or system, not '${QTARN_INSTALL_LAYOUT}'")
endif()

foreach(format LV2 VST3)
  if(TARGET QTarn_${format})
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:QTarn_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
      DESTINATION ${QTARN_${format}_DIR}
      USE_SOURCE_PERMISSIONS)
  endif()
endforeach()

if(TARGET QTarn_Standalone)
  install(TARGETS QTarn_Standalone RUNTIME DESTINATION ${QTARN_BIN_DIR})

  # The icon: the logo's "Q" on a square of the backdrop stone.
  find_program(QTARN_CONVERT convert)
  set(qtarn_icon ${CMAKE_BINARY_DIR}/packaging/q-tarn.png)
  if(QTARN_CONVERT)
    set(stone ${PROJECT_SOURCE_DIR}/resources/bgstone.png)
    set(logo ${PROJECT_SOURCE_DIR}/resources/logo.png)
    add_custom_command(OUTPUT ${qtarn_icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
      COMMAND ${QTARN_CONVERT}
        "(" ${stone} -gravity center -crop 800x800+0+0 +repage -resize 256x256 ")"
        "(" ${logo} +gravity -crop 135x190+18+100 +repage -resize 210x210 ")"
        -gravity center -composite -strip ${qtarn_icon}
      DEPENDS ${stone} ${logo}
      VERBATIM)
    add_custom_target(QTarn_Icon ALL DEPENDS ${qtarn_icon})
    install(FILES ${qtarn_icon} DESTINATION ${QTARN_SHARE_DIR}/icons/hicolor/256x256/apps)
  else()
    message(WARNING "ImageMagick's convert is missing: the desktop entry is installed without an icon")
  endif()

  # The entry names the installed program by its absolute path, known only at install time.
  install(CODE "
    set(QTARN_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/q-tarn.desktop.in\")
    set(QTARN_DESKTOP_FILE \"${CMAKE_BINARY_DIR}/packaging/q-tarn.desktop\")
    set(QTARN_EXEC \"\${CMAKE_INSTALL_PREFIX}/${QTARN_BIN_DIR}/$<TARGET_FILE_NAME:QTarn_Standalone>\")
  ")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/packaging/DesktopEntry.cmake)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/q-tarn.desktop
    DESTINATION ${QTARN_SHARE_DIR}/applications)
endif()
