#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Input filter of fields that type a file name (a preset's): keeps ASCII letters and digits,
// the owner's extra characters, and every code point from U+00C0 up that is not a space, a
// control or a format character, nor one the library's files cannot hold (a surrogate,
// U+FFFE, U+FFFF), so accented and non-Latin names stay while separators, dots
// and invisible direction marks go. It does not depend on the C locale. At most `longest`
// characters in the field (0: no limit, the library refuses a name too long for a file).
class BWFileNameFilter : public juce::TextEditor::InputFilter
{
public:
    explicit BWFileNameFilter (juce::String extraAllowedCharacters, int longest = 0);

    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;

    // The same filtering without an editor.
    juce::String filter (const juce::String& text) const;
    bool isAllowed (juce::juce_wchar c) const;

    const juce::String extraCharacters;
    const int longest;
};

// Input filter of free text fields that the plug-in stores (a pack's author and description,
// a rhythmic preset's name): at most `longest` characters (0: no limit), none that its files
// cannot hold, whether typed or pasted.
class BWStorableTextFilter : public juce::TextEditor::LengthAndCharacterRestriction
{
public:
    explicit BWStorableTextFilter (int longest);

    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;
};

// The library's text fields that take a preset or pack name or search text: no outline, light
// text, the palette's selection colour, and this filter with " -_()" and at most `longest`
// characters (owned by the editor). The caller sets the background, justification and caret.
void setUpNameField (juce::TextEditor& editor, juce::Colour background, int longest = 0);
