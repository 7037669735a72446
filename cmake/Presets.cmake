# Factory presets. Their source is one text file per preset in presets/ (see presets/README.md);
# the files are embedded in the shared code, where the renderer and the tests read them, and
# qtarn-presets writes at build time what the hosts load: state files for the standalone
# app, .vstpreset files for VST3 hosts and Turtle in the LV2 bundle.

file(GLOB QTARN_PRESET_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/presets/*.preset)
juce_add_binary_data(QTarnPresetFiles NAMESPACE PresetFiles HEADER_NAME PresetFiles.h SOURCES ${QTARN_PRESET_FILES})
target_link_libraries(QTarn PRIVATE QTarnPresetFiles)
# The framework's step reads the files but depends only on the list of their names: an edited
# preset would keep its old text.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_QTarnPresetFiles/JuceLibraryCode/BinaryData1.cpp
  APPEND DEPENDS ${QTARN_PRESET_FILES})

# A .vstpreset names the component it belongs to by its class id (see the codes above).
string(HEX ${QTARN_MANUFACTURER_CODE} qtarn_manufacturer_hex)
string(HEX ${QTARN_PLUGIN_CODE} qtarn_plugin_hex)
string(TOUPPER "ABCDEF019182FAEB${qtarn_manufacturer_hex}${qtarn_plugin_hex}" QTARN_VST3_CLASS_ID)
target_compile_definitions(qtarn-presets PRIVATE QTARN_VST3_CLASS_ID="${QTARN_VST3_CLASS_ID}")

set(QTARN_PRESETS_DIR ${PROJECT_BINARY_DIR}/presets)
set(qtarn_presets_stamp ${QTARN_PRESETS_DIR}/written.stamp)
add_custom_command(OUTPUT ${qtarn_presets_stamp}
  COMMAND qtarn-presets write ${QTARN_PRESETS_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${qtarn_presets_stamp}
  DEPENDS qtarn-presets ${QTARN_PRESET_FILES}
  COMMENT "Writing the factory presets"
  VERBATIM)
add_custom_target(QTarn_Presets ALL DEPENDS ${qtarn_presets_stamp})

# After JUCE's own step has written the bundle's Turtle: the presets go in a file of their own
# and are listed in the manifest, between marker lines that each build replaces.
if(TARGET QTarn_LV2)
  add_dependencies(QTarn_LV2 qtarn-presets)
  add_custom_command(TARGET QTarn_LV2 POST_BUILD
    COMMAND qtarn-presets lv2 "$<GENEX_EVAL:$<TARGET_PROPERTY:QTarn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>" ${QTARN_LV2_URI}
    VERBATIM)
endif()

# VST3 hosts look for a vendor's presets in presets/<vendor>/<plug-in> under ~/.vst3 for one
# user, under share/vst3 for the whole system.
if(TARGET QTarn_VST3)
  if(QTARN_INSTALL_LAYOUT STREQUAL "user")
    set(qtarn_vst3_presets ${QTARN_VST3_DIR}/presets/Hesk/Q-TARN)
  else()
    set(qtarn_vst3_presets ${QTARN_SHARE_DIR}/vst3/presets/Hesk/Q-TARN)
  endif()
  install(DIRECTORY ${QTARN_PRESETS_DIR}/vst3/ DESTINATION ${qtarn_vst3_presets} FILES_MATCHING PATTERN "*.vstpreset")
endif()
if(TARGET QTarn_Standalone)
  install(DIRECTORY ${QTARN_PRESETS_DIR}/standalone/ DESTINATION ${QTARN_SHARE_DIR}/q-tarn/presets FILES_MATCHING PATTERN "*.state")
endif()
# For the app's manual page.
if(QTARN_INSTALL_LAYOUT STREQUAL "user")
  set(QTARN_MAN_PRESETS_DIR "~/${QTARN_SHARE_DIR}/q-tarn/presets")
else()
  set(QTARN_MAN_PRESETS_DIR "${CMAKE_INSTALL_PREFIX}/${QTARN_SHARE_DIR}/q-tarn/presets")
endif()
