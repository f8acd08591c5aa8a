#include "ui/kit/BWAssets.h"

#include <memory>
#include <mutex>

#include "Resources.h"

namespace
{
// FreeType's library object and JUCE's typeface list are not safe to use from two threads at
// once, so first-use parsing is done one resource at a time. The lock is only taken while a
// slot is being filled; once filled, the getters never touch it.
std::mutex parseMutex;

std::unique_ptr<const juce::Drawable> parseDrawable (const char* data, int size)
{
    const std::lock_guard<std::mutex> lock (parseMutex);
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

juce::Font makeFont (const char* data, int size)
{
    const std::lock_guard<std::mutex> lock (parseMutex);
    juce::Font font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));

    // The typeface loads its glyphs lazily, and JUCE's leak counters for the glyph records are
    // created with the first glyph. Loading one now makes those counters older than the cached
    // font, so they are destroyed after it at exit and see no glyph left alive.
    font.getStringWidthFloat ("A");
    return font;
}

// One cache slot per Tag (a type local to the getter), so two getters that parse the same
// resource still keep separate drawables. The slot is a function-local static initialised by
// the parse itself: thread-safe one-time initialisation, and since the slot is complete only
// after the drawable and JUCE's leak counters for its classes exist, it is destroyed before
// them at exit and the leak detector never sees it alive.
template <typename Tag>
const juce::Drawable* slot (const char* data, int size)
{
    static const std::unique_ptr<const juce::Drawable> drawable (parseDrawable (data, size));
    return drawable.get();
}

template <typename Tag>
const juce::Font& cachedFont (const char* data, int size)
{
    static const juce::Font font (makeFont (data, size));
    return font;
}

juce::Font sized (const juce::Font& cached, float height)
{
    juce::Font font (cached);
    font.setHeight (height); // JUCE limits it to 0.1 ... 10000
    return font.withExtraKerningFactor (0.1f);
}
} // namespace


// A pair parses its pressed drawable first, whichever variant is asked for.
#define BW_PAIR_GETTER(getter, pressedResource, normalResource)                            \
    const juce::Drawable* BWAssets::getter (bool pressed)                                  \
    {                                                                                      \
        struct PressedTag;                                                                 \
        struct NormalTag;                                                                  \
        const auto* pressedDrawable = slot<PressedTag> (Resources::pressedResource,        \
                                                        Resources::pressedResource##Size); \
        const auto* normalDrawable = slot<NormalTag> (Resources::normalResource,           \
                                                      Resources::normalResource##Size);    \
        return pressed ? pressedDrawable : normalDrawable;                                 \
    }

#define BW_ICON_PAIR(getter, base) BW_PAIR_GETTER (getter, base##_pressed_svg, base##_svg)

#define BW_SINGLE_GETTER(getter, resource)                                                 \
    const juce::Drawable* BWAssets::getter()                                               \
    {                                                                                      \
        struct Tag;                                                                        \
        return slot<Tag> (Resources::resource, Resources::resource##Size);                 \
    }

// Inter Bold rather than the wider League Spartan: at the working sizes League Spartan cuts
// scale names and chord types that Inter still fits (the text-fit review measures both).
juce::Font BWAssets::getBoldFont (float height)
{
    struct Tag;
    return sized (cachedFont<Tag> (Resources::InterBold_otf, Resources::InterBold_otfSize), height);
}

juce::Font BWAssets::getSemiBoldFont (float height)
{
    struct Tag;
    return sized (cachedFont<Tag> (Resources::InterSemiBold_otf, Resources::InterSemiBold_otfSize), height);
}

juce::Font BWAssets::getExtraBoldFont (float height)
{
    struct Tag;
    return sized (cachedFont<Tag> (Resources::InterExtraBold_otf, Resources::InterExtraBold_otfSize), height);
}

BW_ICON_PAIR (getLoadIcon, load)
BW_ICON_PAIR (getSaveIcon, save)
BW_ICON_PAIR (getUndoIcon, undo)
BW_ICON_PAIR (getSettingsIcon, settings)
BW_ICON_PAIR (getResizeIcon, resize)
BW_ICON_PAIR (getDropDownDownArrowIcon, drop_down_down_arrow)
BW_ICON_PAIR (getDiceRandomizeIcon, dice_randomize)
BW_ICON_PAIR (getTriggerIcon, trigger)
BW_PAIR_GETTER (getTriggerVioletIcon, trigger_violet_pressed_svg, trigger_svg)
BW_ICON_PAIR (getMagnifyingGlassIcon, magnifying_glass)
BW_ICON_PAIR (getInfinitySmallIcon, infinity_small)
BW_ICON_PAIR (getResetIcon, reset)
BW_ICON_PAIR (getLockIcon, lock)
BW_ICON_PAIR (getPadsIcon, pads)
BW_ICON_PAIR (getLockChordIcon, lock_chord)
BW_ICON_PAIR (getDuplicateIcon, duplicate)
BW_ICON_PAIR (getCloseIcon, close)
BW_ICON_PAIR (getInfinityIcon, infinity)
BW_ICON_PAIR (getEditIcon, edit)
BW_ICON_PAIR (getSequencerArrowLeftIcon, sequencer_arrow_left)
BW_ICON_PAIR (getSequencerArrowRightIcon, sequencer_arrow_right)
BW_ICON_PAIR (getArrowLeftIcon, arrow_left)
BW_ICON_PAIR (getArrowRightIcon, arrow_right)
BW_ICON_PAIR (getRobotIcon, robot)
BW_ICON_PAIR (getHumanIcon, human)
BW_ICON_PAIR (getCopySequenceIcon, copy_sequence)
BW_ICON_PAIR (getClearSequenceIcon, clear_sequence)
BW_ICON_PAIR (getKeyboardArrowLeftIcon, keyboard_arrow_left)
BW_ICON_PAIR (getKeyboardArrowRightIcon, keyboard_arrow_right)
BW_ICON_PAIR (getMidiSocketIcon, midi_socket)
BW_ICON_PAIR (getExportPresetIcon, export_preset)
BW_ICON_PAIR (getArrowFillDownIcon, arrow_fill_down)
BW_ICON_PAIR (getArrowFillUpIcon, arrow_fill_up)
BW_ICON_PAIR (getArrowFillLeftIcon, arrow_fill_left)
BW_ICON_PAIR (getArrowFillRightIcon, arrow_fill_right)
BW_ICON_PAIR (getDropDownUpControlArrowIcon, drop_down_up_control_arrow)
BW_ICON_PAIR (getDropDownDownControlArrowIcon, drop_down_down_control_arrow)
BW_ICON_PAIR (getEraseIcon, erase)
BW_ICON_PAIR (getFavoriteIcon, favorite)
BW_ICON_PAIR (getPlusIcon, plus)

BW_ICON_PAIR (getDropDownUpArrowIcon, drop_down_up_arrow)
BW_ICON_PAIR (getLockDarkIcon, lock_dark)
BW_ICON_PAIR (getSmartPresetIcon, smart_preset)
BW_ICON_PAIR (getBendIcon, bend)

BW_SINGLE_GETTER (getPlayIcon, play_svg)
BW_SINGLE_GETTER (getStopIcon, stop_svg)
BW_SINGLE_GETTER (getLogo, logo_svg)
BW_SINGLE_GETTER (getDiceSmallIcon, dice_small_svg)
BW_SINGLE_GETTER (getDropDownUpControlArrowChordEditorIcon, drop_down_up_control_arrow_chord_editor_svg)
BW_SINGLE_GETTER (getDropDownDownControlArrowChordEditorIcon, drop_down_down_control_arrow_chord_editor_svg)
BW_SINGLE_GETTER (getPadChordIcon, pad_chord_svg)
BW_SINGLE_GETTER (getPadArpIcon, pad_arp_svg)
BW_SINGLE_GETTER (getKeyboardIcon, keyboard_svg)
BW_SINGLE_GETTER (getPadsSettingsIcon, pads_settings_svg)
BW_SINGLE_GETTER (getCloseRedIcon, close_red_svg)
BW_SINGLE_GETTER (getMenuIcon, menu_svg)
BW_SINGLE_GETTER (getChordsCountIcon, chords_count_svg)
BW_SINGLE_GETTER (getHihatIcon, hihat_svg)
BW_SINGLE_GETTER (getWhiteGlowImage, white_glow_png)
BW_SINGLE_GETTER (getRingGlowIcon, ring_glow_svg)
BW_SINGLE_GETTER (getPresetArrowDownIcon, preset_arrow_down_svg)
BW_SINGLE_GETTER (getPresetArrowUpIcon, preset_arrow_up_svg)
BW_SINGLE_GETTER (getComboButtonIcon, combo_button_svg)
BW_SINGLE_GETTER (getPackIcon, pack_svg)
BW_SINGLE_GETTER (getFluidSettingsIcon, settings_fluid_svg)
