# JUCE's VST2 client includes the interface as <pluginterfaces/vst2.x/aeffect.h> and
# <pluginterfaces/vst2.x/aeffectx.h>. Debian's fst-dev provides a free header for that
# interface under <pluginterfaces/fst/>. We map the expected layout onto it inside the build
# tree; the header itself is used as installed, never copied into the repository.
#
# fst declares VstSpeakerArrangement's speaker array as a flexible array member. JUCE's
# plug-in client sizes its speaker arrangements with offsetof, so that layout is safe here;
# the host tool's speaker-arrangement checks run under AddressSanitizer in CI to keep it so.

find_path(FST_INCLUDE_DIR pluginterfaces/fst/fst.h REQUIRED)

set(TUNEHIVE_VST2_DIR "${CMAKE_BINARY_DIR}/vst2-interface")
foreach(_name aeffect aeffectx)
    set(_text "/* Generated at configure time: maps the VST2 include layout onto Debian's fst header. */
#pragma once
/* fst marks questions of its own with #warning, which a system header does not silence. */
#pragma GCC diagnostic push
#if defined(__clang__)
#pragma GCC diagnostic ignored \"-W#warnings\"
#else
#pragma GCC diagnostic ignored \"-Wcpp\"
#endif
#include <pluginterfaces/fst/${_name}.h>
#pragma GCC diagnostic pop
")
    set(_file "${TUNEHIVE_VST2_DIR}/pluginterfaces/vst2.x/${_name}.h")
    if(EXISTS "${_file}")
        file(READ "${_file}" _old)
    else()
        set(_old "")
    endif()
    if(NOT _old STREQUAL _text)
        file(WRITE "${_file}" "${_text}")
    endif()
endforeach()
file(REMOVE "${TUNEHIVE_VST2_DIR}/pluginterfaces/vst2.x/fst_fixed_layout.h")

juce_set_vst2_sdk_path("${TUNEHIVE_VST2_DIR}")
