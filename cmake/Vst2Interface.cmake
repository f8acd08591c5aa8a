# JUCE's VST2 client includes the interface as <pluginterfaces/vst2.x/aeffect.h> and
# <pluginterfaces/vst2.x/aeffectx.h>. Debian's fst-dev provides a free header for that
# interface under <pluginterfaces/fst/>. We map the expected layout onto it inside the build
# tree, never copying the header into the repository.
#
# fst declares VstSpeakerArrangement's speaker array as a flexible array member, while JUCE's
# client sizes the struct with sizeof() as if it held eight speakers (it allocates
# sizeof(struct) + (n - 8) * sizeof(speaker) bytes). With the flexible member that allocation
# is too small and JUCE writes past it when a host asks for the speaker arrangement. The build
# therefore uses a generated copy of fst.h whose array has the fixed eight entries.

find_path(FST_INCLUDE_DIR pluginterfaces/fst/fst.h REQUIRED)

set(TUNEHIVE_VST2_DIR "${CMAKE_BINARY_DIR}/vst2-interface")
set(_fst_header "${FST_INCLUDE_DIR}/pluginterfaces/fst/fst.h")
option(TUNEHIVE_FST_FIXED_SPEAKERS "Give fst's speaker array the fixed size JUCE expects" ON)
file(READ "${_fst_header}" _fst_text)
if(NOT TUNEHIVE_FST_FIXED_SPEAKERS)
    set(_fst_fixed "${_fst_text}")
else()
string(REPLACE "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];"
       _fst_fixed "${_fst_text}")
if(_fst_fixed STREQUAL _fst_text)
    message(FATAL_ERROR "fst.h: could not find the speaker array to give it a fixed size")
endif()
endif()
file(WRITE "${TUNEHIVE_VST2_DIR}/pluginterfaces/vst2.x/fst_fixed_layout.h" "${_fst_fixed}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_fst_header}")

foreach(_name aeffect aeffectx)
    file(WRITE "${TUNEHIVE_VST2_DIR}/pluginterfaces/vst2.x/${_name}.h"
"/* Generated at configure time: maps the VST2 include layout onto Debian's fst header. */
#pragma once
#define FST2VST 1
#include \"fst_fixed_layout.h\"
")
endforeach()

juce_set_vst2_sdk_path("${TUNEHIVE_VST2_DIR}")
