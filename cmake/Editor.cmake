# The editor: its artwork, drawn at build time by our own program, the two resource catalogues
# compiled from it, and the editor's sources in the plug-in.

set(QMX_FONT_DIR "${CMAKE_SOURCE_DIR}/node_modules/source-sans-pro/OTF")
if(NOT EXISTS "${QMX_FONT_DIR}/SourceSansPro-Regular.otf")
    message(FATAL_ERROR "Source Sans Pro is missing from ${QMX_FONT_DIR}: run scripts/setup")
endif()

set(QMX_ARTWORK_SOURCES
    assets/generator/Artwork.cpp
    assets/generator/Branding.cpp
    assets/generator/Controls.cpp
    assets/generator/Faceplate.cpp
    assets/generator/IconFiles.cpp
    assets/generator/Main.cpp
    assets/generator/VuMeter.cpp)
juce_add_console_app(varnel12_artwork PRODUCT_NAME "Varnel-12 Artwork")
target_sources(varnel12_artwork PRIVATE ${QMX_ARTWORK_SOURCES})
qmx_strict_sources(${QMX_ARTWORK_SOURCES})
target_compile_definitions(varnel12_artwork PRIVATE
    VARNEL12_VERSION="${PROJECT_VERSION}"
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_MODAL_LOOPS_PERMITTED=0)
target_link_libraries(varnel12_artwork PRIVATE
    juce::juce_graphics
    PkgConfig::QMX_SYSTEM_LIBS
    juce::juce_recommended_config_flags)

set(QMX_PRODUCT_ASSETS
    About.png QMIcon.icns QMIcon.ico Background.png BackgroundOff.png
    KnobBass.png KnobBias.png KnobInput.png KnobMid.png KnobMix.png KnobOutput.png KnobTreble.png KnobTubeType.png
    SwitchInOut.png SwitchLineMic.png SwitchPower.png VUNeedle.png)
set(QMX_COMMON_ASSETS QMFolderIcon.ico QMIcon.ico banner.png settings.png source_sans_pro.otf)

set(QMX_ASSET_DIR "${CMAKE_BINARY_DIR}/assets")
list(TRANSFORM QMX_PRODUCT_ASSETS PREPEND "${QMX_ASSET_DIR}/product/" OUTPUT_VARIABLE QMX_PRODUCT_FILES)
list(TRANSFORM QMX_COMMON_ASSETS PREPEND "${QMX_ASSET_DIR}/shared/" OUTPUT_VARIABLE QMX_COMMON_FILES)

add_custom_command(
    OUTPUT ${QMX_PRODUCT_FILES} ${QMX_COMMON_FILES}
    COMMAND varnel12_artwork "${QMX_ASSET_DIR}/product" "${QMX_ASSET_DIR}/shared"
        "${QMX_FONT_DIR}/SourceSansPro-Regular.otf"
        "${QMX_FONT_DIR}/SourceSansPro-Semibold.otf"
        "${QMX_FONT_DIR}/SourceSansPro-Bold.otf"
    COMMAND ${CMAKE_COMMAND} -E copy "${QMX_FONT_DIR}/SourceSansPro-Regular.otf" "${QMX_ASSET_DIR}/shared/source_sans_pro.otf"
    DEPENDS varnel12_artwork
        "${QMX_FONT_DIR}/SourceSansPro-Regular.otf"
        "${QMX_FONT_DIR}/SourceSansPro-Semibold.otf"
        "${QMX_FONT_DIR}/SourceSansPro-Bold.otf"
    COMMENT "Drawing the artwork"
    VERBATIM)

# The same as juce_add_binary_data, with one difference: that function needs its files at
# configure time and does not rebuild when they change, while ours are drawn during the build.
function(qmx_add_binary_data target namespace)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(header "${namespace}.h")
    set(outputs "${folder}/${header}")
    set(list_text "")
    set(index 1)
    foreach(file IN LISTS ARGN)
        list(APPEND outputs "${folder}/BinaryData${index}.cpp")
        string(APPEND list_text "${file}\n")
        math(EXPR index "${index} + 1")
    endforeach()

    file(MAKE_DIRECTORY "${folder}")
    file(WRITE "${folder}/input_file_list" "${list_text}")

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata "${namespace}" "${header}" "${folder}" "${folder}/input_file_list"
        DEPENDS ${ARGN} "${folder}/input_file_list"
        COMMENT "Compiling the ${namespace} catalogue"
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE "${folder}")
    target_compile_features(${target} PRIVATE cxx_std_17)
endfunction()

qmx_add_binary_data(varnel12_plugin_binary_data PluginBinaryData ${QMX_PRODUCT_FILES})
qmx_add_binary_data(varnel12_common_binary_data CommonBinaryData ${QMX_COMMON_FILES})

set(QMX_EDITOR_SOURCES
    shared/qmx_gui/qmx_about.cpp
    shared/qmx_gui/qmx_base_editor.cpp
    shared/qmx_gui/qmx_buttons.cpp
    shared/qmx_gui/qmx_file_writing.cpp
    shared/qmx_gui/qmx_filmstrip.cpp
    shared/qmx_gui/qmx_info.cpp
    shared/qmx_gui/qmx_knob.cpp
    shared/qmx_gui/qmx_manual.cpp
    shared/qmx_gui/qmx_menu.cpp
    shared/qmx_gui/qmx_meter.cpp
    shared/qmx_gui/qmx_preset_export.cpp
    shared/qmx_gui/qmx_settings_file.cpp
    product/Varnel12Editor.cpp)
target_sources(Varnel12 PRIVATE ${QMX_EDITOR_SOURCES})
qmx_strict_sources(${QMX_EDITOR_SOURCES})
target_include_directories(Varnel12 PUBLIC shared/qmx_gui)
target_link_libraries(Varnel12 PUBLIC varnel12_plugin_binary_data varnel12_common_binary_data)

# The build number that the About panel shows beside the version.
get_target_property(QMX_BUILD_NUMBER Varnel12 JUCE_BUILD_VERSION)
target_compile_definitions(Varnel12 PUBLIC "QMX_BUILD_NUMBER=\"${QMX_BUILD_NUMBER}\"")
