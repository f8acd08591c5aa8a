# The factory presets travel inside the plug-in as the FactoryPresets binary-data set. Their
# list order (byte order of the file names, capitals first) is what the preset library and
# stored identifiers see, so the list is sorted here rather than left to the file system.
file(GLOB _factory_presets CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/presets/*.bwp")
list(SORT _factory_presets COMPARE STRING CASE SENSITIVE)

# juceaide only reruns when its input list is rewritten, which configuring does: make a
# changed preset reconfigure.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_factory_presets})

juce_add_binary_data(FactoryPresets
    NAMESPACE FactoryPresets
    HEADER_NAME FactoryPresets.h
    SOURCES ${_factory_presets})
# Internal to the plug-in: the module exports its entry points and nothing of this set.
# One unit for the whole set, as for the interface's resources (cmake/Resources.cmake).
set_target_properties(FactoryPresets PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE 0)
