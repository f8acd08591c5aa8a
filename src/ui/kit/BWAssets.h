#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Fonts and artwork embedded in the plug-in, handed out from caches filled on first use.
//
// Font getters return a copy of the cached font at the requested height (JUCE limits it to
// 0.1 ... 10000) with an extra kerning factor of 0.1; the cached font itself never changes.
//
// Icon getters return a drawable owned by the cache; the pointer stays valid until the
// process ends and must not be deleted. Pair getters return the pressed variant for
// `pressed` true, else the normal one. Each slot is parsed once, on its first use, even when
// two threads ask at the same time; a pair's first call parses the pressed drawable first.
// A resource that cannot be parsed gives null for good: draw through drawDrawableWithin.
//
// The caches are destroyed at process exit (or when the host unloads the plug-in), after
// JUCE's GUI has shut down; destroying them needs neither the desktop nor the message thread.
namespace BWAssets
{
// Fonts
juce::Font getBoldFont (float height);      // main face: buttons, labels, titles, menus
juce::Font getSemiBoldFont (float height);  // popup texts, list rows, library, title bar
juce::Font getExtraBoldFont (float height); // plain and preset buttons, library items

// Icons with a pressed and a normal variant
const juce::Drawable* getLoadIcon (bool pressed);
const juce::Drawable* getSaveIcon (bool pressed);
const juce::Drawable* getUndoIcon (bool pressed);
const juce::Drawable* getSettingsIcon (bool pressed);
const juce::Drawable* getResizeIcon (bool pressed);
const juce::Drawable* getDropDownDownArrowIcon (bool pressed);
const juce::Drawable* getDiceRandomizeIcon (bool pressed);
const juce::Drawable* getTriggerIcon (bool pressed);
const juce::Drawable* getTriggerVioletIcon (bool pressed);
const juce::Drawable* getMagnifyingGlassIcon (bool pressed);
const juce::Drawable* getInfinitySmallIcon (bool pressed);
const juce::Drawable* getResetIcon (bool pressed);
const juce::Drawable* getLockIcon (bool pressed);
const juce::Drawable* getPadsIcon (bool pressed);
const juce::Drawable* getLockChordIcon (bool pressed);
const juce::Drawable* getDuplicateIcon (bool pressed);
const juce::Drawable* getCloseIcon (bool pressed);
const juce::Drawable* getInfinityIcon (bool pressed);
const juce::Drawable* getEditIcon (bool pressed);
const juce::Drawable* getSequencerArrowLeftIcon (bool pressed);
const juce::Drawable* getSequencerArrowRightIcon (bool pressed);
const juce::Drawable* getArrowLeftIcon (bool pressed);
const juce::Drawable* getArrowRightIcon (bool pressed);
const juce::Drawable* getRobotIcon (bool pressed);
const juce::Drawable* getHumanIcon (bool pressed);
const juce::Drawable* getCopySequenceIcon (bool pressed);
const juce::Drawable* getClearSequenceIcon (bool pressed);
const juce::Drawable* getKeyboardArrowLeftIcon (bool pressed);
const juce::Drawable* getKeyboardArrowRightIcon (bool pressed);
const juce::Drawable* getMidiSocketIcon (bool pressed);
const juce::Drawable* getExportPresetIcon (bool pressed);
const juce::Drawable* getArrowFillDownIcon (bool pressed);
const juce::Drawable* getArrowFillUpIcon (bool pressed);
const juce::Drawable* getArrowFillLeftIcon (bool pressed);
const juce::Drawable* getArrowFillRightIcon (bool pressed);
const juce::Drawable* getDropDownUpControlArrowIcon (bool pressed);
const juce::Drawable* getDropDownDownControlArrowIcon (bool pressed);
const juce::Drawable* getEraseIcon (bool pressed);
const juce::Drawable* getFavoriteIcon (bool pressed);
const juce::Drawable* getPlusIcon (bool pressed);

// Drawables a single view asks for: a pair chosen by the view's own state, or one slot
const juce::Drawable* getDropDownUpArrowIcon (bool pressed); // combo-box look
const juce::Drawable* getLockDarkIcon (bool pressed);        // lock button of the inversions tab
const juce::Drawable* getSmartPresetIcon (bool pressed);     // library panel
const juce::Drawable* getBendIcon (bool pressed);            // keyboard panel's glide switch

const juce::Drawable* getPlayIcon();                                 // header panel
const juce::Drawable* getStopIcon();                                 // header panel
const juce::Drawable* getLogo();                                     // header panel
const juce::Drawable* getDiceSmallIcon();                            // dice button look
const juce::Drawable* getDropDownUpControlArrowChordEditorIcon();    // checkable combo box
const juce::Drawable* getDropDownDownControlArrowChordEditorIcon();  // checkable combo box
const juce::Drawable* getPadChordIcon();                             // pad buttons
const juce::Drawable* getPadArpIcon();                               // pad buttons
const juce::Drawable* getKeyboardIcon();                             // MIDI outputs list
const juce::Drawable* getPadsSettingsIcon();                         // MIDI outputs list
const juce::Drawable* getCloseRedIcon();                             // sequencer, rhythmic presets
const juce::Drawable* getMenuIcon();                                 // sequencer, rhythmic presets
const juce::Drawable* getChordsCountIcon();                          // sequencer panel
const juce::Drawable* getHihatIcon();                                // rhythmic preset button
const juce::Drawable* getWhiteGlowImage();                           // sequencer steps (a PNG)
const juce::Drawable* getRingGlowIcon();                             // chord circle
const juce::Drawable* getPresetArrowDownIcon();                      // preset list, library
const juce::Drawable* getPresetArrowUpIcon();                        // preset list
const juce::Drawable* getComboButtonIcon();                          // library panel
const juce::Drawable* getPackIcon();                                 // library panel
const juce::Drawable* getFluidSettingsIcon();                        // keyboard panel's glide settings
} // namespace BWAssets
