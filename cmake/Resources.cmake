# The interface's embedded resources: fonts, icons and images, compiled into the plug-in as the
# `Resources` namespace. Nothing is read from disk at run time.
#
# Order of the set: the fonts, then the icons, then the images, each group in byte order of the
# file names. The icons and images are the ones the manifest lists; a listed file that does
# not exist (yet) is skipped, and no file outside the manifest is embedded.

# Free (SIL Open Font License) faces from Debian packages, installed by scripts/setup.sh.
set(TUNEHIVE_FONT_FILES
    /usr/share/fonts/opentype/inter/Inter-Bold.otf
    /usr/share/fonts/opentype/inter/Inter-ExtraBold.otf
    /usr/share/fonts/opentype/inter/Inter-Regular.otf
    /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
    /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf)

foreach(font IN LISTS TUNEHIVE_FONT_FILES)
    if(NOT EXISTS "${font}")
        message(FATAL_ERROR "Font ${font} is missing: run scripts/setup.sh (packages fonts-inter "
                            "and fonts-league-spartan)")
    endif()
endforeach()

set(_resources_root "${CMAKE_CURRENT_SOURCE_DIR}/resources")
set(TUNEHIVE_RESOURCE_MANIFEST "${_resources_root}/icons/manifest.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TUNEHIVE_RESOURCE_MANIFEST}")
file(STRINGS "${TUNEHIVE_RESOURCE_MANIFEST}" _manifest REGEX "^[^#]")

set(_icon_files "")
set(_image_files "")
foreach(name IN LISTS _manifest)
    string(STRIP "${name}" name)
    if(name MATCHES "\\.svg$")
        set(_file "${_resources_root}/icons/${name}")
        set(_group _icon_files)
    elseif(name MATCHES "\\.png$")
        set(_file "${_resources_root}/images/${name}")
        set(_group _image_files)
    else()
        message(FATAL_ERROR "Resource manifest: unexpected entry '${name}'")
    endif()
    # Re-run the configure step when a listed file appears or goes away.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_file}")
    if(EXISTS "${_file}")
        list(APPEND ${_group} "${_file}")
    endif()
endforeach()

# Byte order (CMake's STRING sort compares bytes), whatever order the lists were written in.
list(SORT TUNEHIVE_FONT_FILES COMPARE STRING)
list(SORT _icon_files COMPARE STRING)
list(SORT _image_files COMPARE STRING)
set(TUNEHIVE_RESOURCE_FILES ${TUNEHIVE_FONT_FILES} ${_icon_files} ${_image_files})

juce_add_binary_data(TunehiveResources
    NAMESPACE Resources
    HEADER_NAME Resources.h
    SOURCES ${TUNEHIVE_RESOURCE_FILES})

# JUCE's rule only depends on the file list; rebuild the data when a file's content changes.
add_custom_command(
    OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_TunehiveResources/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS ${TUNEHIVE_RESOURCE_FILES})

# Internal to the plug-in: the data symbols are not exported from the shared object.
# The generator writes a file per resource, hundreds of them, each a compiler start-up for a
# few kilobytes of data: one unit for the whole set compiles in seconds instead of a minute.
set_target_properties(TunehiveResources PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE 0)

# Public, so the tests that link the shared code also see the generated header.
target_link_libraries(Tunehive PUBLIC TunehiveResources)
