# What the Windows build needs beyond the Linux one: the image libraries JUCE's graphics code
# reads (Debian's JUCE leaves its bundled copies out; scripts/build-windows.sh builds them static)
# and the module's version resource.

enable_language (RC)

set (ZLIB_USE_STATIC_LIBS ON)
find_package (ZLIB REQUIRED)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)

function (tessaline_link_windows_image_libraries target)
    target_link_libraries (${target} PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endfunction()

tessaline_link_windows_image_libraries (Tessaline)

set (TESSALINE_VERSION_RESOURCE "${CMAKE_CURRENT_BINARY_DIR}/TessalineVersion.rc")
configure_file ("${CMAKE_CURRENT_LIST_DIR}/TessalineVersion.rc.in" "${TESSALINE_VERSION_RESOURCE}" @ONLY)
target_sources (Tessaline_VST3 PRIVATE "${TESSALINE_VERSION_RESOURCE}")

# Paths baked into the Windows test programs are seen through Wine's drive Z:, the root of the
# build machine's file system.
set (TESSALINE_TEST_PATH_PREFIX "Z:")

# JUCE's own factory function, renamed so that the guarded one stands in front of it, still carries
# JUCE's export mark; the module is to export GetPluginFactory, InitDll and ExitDll only.
foreach (client_source IN LISTS TESSALINE_VST3_CLIENT_SOURCES)
    add_custom_command (TARGET Tessaline_VST3 PRE_LINK
        COMMAND "${CMAKE_COMMAND}" -D "OBJCOPY=${CMAKE_OBJCOPY}"
                -D "OBJECT=${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/Tessaline_VST3.dir${client_source}.obj"
                -D NAME=JuceGetPluginFactory -P "${CMAKE_CURRENT_LIST_DIR}/DropExport.cmake"
        VERBATIM)
endforeach()
