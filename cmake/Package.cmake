# What `cmake --install` adds beside the app and the bundles (the renderer, its manual pages,
# the copyright file and changelog), and the Debian package made from the whole install by
# `bash scripts/package.sh`.

set(qtarn_doc_build_dir ${CMAKE_BINARY_DIR}/packaging)

if(TARGET qtarn-render)
  install(TARGETS qtarn-render RUNTIME DESTINATION ${QTARN_BIN_DIR})
endif()

# The bundles are copied as folders, which install(TARGETS)'s stripping never reaches; a
# stripped install (`--strip`, and every package) strips their modules here, and takes the
# compiler's notes out of the programs as well.
install(CODE "
  set(qtarn_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(GLOB_RECURSE qtarn_modules
    \"\${qtarn_root}/${QTARN_LV2_DIR}/Q-TARN.lv2/*.so\"
    \"\${qtarn_root}/${QTARN_VST3_DIR}/Q-TARN.vst3/*.so\")
  file(GLOB qtarn_programs
    \"\${qtarn_root}/${QTARN_BIN_DIR}/Q-TARN\"
    \"\${qtarn_root}/${QTARN_BIN_DIR}/qtarn-render\")
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(path IN LISTS qtarn_modules qtarn_programs)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
        --remove-section=.note \"\${path}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
  # Hosts only map the modules; as in Debian's own plug-in packages they are not executable.
  foreach(module IN LISTS qtarn_modules)
    file(CHMOD \"\${module}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
")

# Manual pages and the changelog go compressed, without name or time stamp in the gzip header
# so that a rebuild gives the same bytes.
find_program(QTARN_GZIP gzip)
if(QTARN_GZIP)
  # The app's page says where this install puts the plug-ins.
  if(QTARN_INSTALL_LAYOUT STREQUAL "user")
    set(QTARN_MAN_LV2_DIR "~/${QTARN_LV2_DIR}")
    set(QTARN_MAN_VST3_DIR "~/${QTARN_VST3_DIR}")
  else()
    set(QTARN_MAN_LV2_DIR "${CMAKE_INSTALL_PREFIX}/${QTARN_LV2_DIR}")
    set(QTARN_MAN_VST3_DIR "${CMAKE_INSTALL_PREFIX}/${QTARN_VST3_DIR}")
  endif()
  set(qtarn_man_pages)
  foreach(page qtarn-render.1 Q-TARN.1)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page} ${qtarn_doc_build_dir}/man/${page} @ONLY)
    add_custom_command(OUTPUT ${qtarn_doc_build_dir}/man/${page}.gz
      COMMAND ${QTARN_GZIP} -9nkf ${qtarn_doc_build_dir}/man/${page}
      DEPENDS ${qtarn_doc_build_dir}/man/${page}
      VERBATIM)
    list(APPEND qtarn_man_pages ${qtarn_doc_build_dir}/man/${page}.gz)
  endforeach()

  # A release whose version has no changelog entry would ship a changelog that contradicts it.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog qtarn_changelog_top LIMIT_COUNT 1)
  if(NOT qtarn_changelog_top MATCHES "^q-tarn \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with '${qtarn_changelog_top}': "
      "add an entry for version ${PROJECT_VERSION} at its top")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${qtarn_doc_build_dir}/changelog COPYONLY)
  add_custom_command(OUTPUT ${qtarn_doc_build_dir}/changelog.gz
    COMMAND ${QTARN_GZIP} -9nkf ${qtarn_doc_build_dir}/changelog
    DEPENDS ${qtarn_doc_build_dir}/changelog
    VERBATIM)

  add_custom_target(QTarn_Docs ALL DEPENDS ${qtarn_man_pages} ${qtarn_doc_build_dir}/changelog.gz)
  install(FILES ${qtarn_man_pages} DESTINATION ${QTARN_SHARE_DIR}/man/man1)
  install(FILES ${qtarn_doc_build_dir}/changelog.gz DESTINATION ${QTARN_SHARE_DIR}/doc/q-tarn)
else()
  message(WARNING "gzip is missing: no manual pages and no changelog are installed")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${QTARN_SHARE_DIR}/doc/q-tarn)

# The package: only from a system-layout build, whose prefix is where its files land.
find_program(QTARN_DPKG_QUERY dpkg-query)
if(NOT QTARN_INSTALL_LAYOUT STREQUAL "system" OR NOT QTARN_DPKG_QUERY)
  return()
endif()

# JUCE opens the X11 libraries and JACK with dlopen, so no linker records them and
# dpkg-shlibdeps cannot see them: name the packages that hold them on this machine.
function(qtarn_packages_holding out)
  set(packages)
  foreach(soname IN LISTS ARGN)
    execute_process(COMMAND ${QTARN_DPKG_QUERY} -S "*/${CMAKE_LIBRARY_ARCHITECTURE}/${soname}"
      OUTPUT_VARIABLE found ERROR_QUIET RESULT_VARIABLE status)
    string(REGEX MATCH "^[^:,]+" package "${found}")
    if(NOT status EQUAL 0 OR NOT package)
      message(FATAL_ERROR "no installed package holds ${soname}, which JUCE loads at run time")
    endif()
    list(APPEND packages ${package})
  endforeach()
  list(REMOVE_DUPLICATES packages)
  string(REPLACE ";" ", " packages "${packages}")
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()
# Without the X libraries neither the app nor any editor opens; without JACK the app still
# plays through ALSA.
qtarn_packages_holding(qtarn_x_packages
  libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrandr.so.2 libXrender.so.1)
qtarn_packages_holding(qtarn_jack_package libjack.so.0)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME q-tarn)
set(CPACK_PACKAGE_VENDOR Hesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Hesk <q-tarn@hesk.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The desktop entry names the program by its final path, so the staging folder must be a
# DESTDIR rather than the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${qtarn_x_packages}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${qtarn_jack_package}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "algorithmic stereo reverb, as app and LV2 and VST3 plug-ins
Q-TARN blends the dry signal with a reverberation built from a pre-delay,
early reflections, allpass diffusers and an eight-line modulated feedback
delay network. Six reverb types (room, hall, chamber, plate, dark and gated)
and nine controls shape it: pre-delay, decay, size, early reflections, low
and high cut, modulation, width and mix.

This package holds the standalone application (JACK or ALSA), the LV2 and
VST3 plug-ins for audio workstations such as Ardour, and qtarn-render, which
renders sound files through the same processor from the command line.")
include(CPack)
