/*
 * Filters text typed into JUCE text editors one character at a time. BWFileNameFilter keeps ASCII
 * letters and digits, the owner's extra characters and storable code points from U+00C0 up that
 * are neither spaces nor format characters, then trims the result to the room left in the field.
 * BWStorableTextFilter drops only characters BWSafeFiles cannot store and leaves the length limit
 * to JUCE's LengthAndCharacterRestriction. Both go through keepOnly, and setUpNameField styles an
 * editor and installs the name filter on it.
 */
#include "ui/library/BWFileNameFilter.h"

#include "plugin/BWSafeFiles.h"
#include "ui/kit/BWPalette.h"

namespace
{
// Code points from U+00C0 up in the Unicode classes of spaces (Zs, Zl, Zp) and format
// characters (Cf): they draw nothing or reorder the text around them. Listed here so that the
// result never depends on the locale; controls all lie below U+00C0.
bool isSpaceOrFormat (juce::juce_wchar c)
{
    return c == 0x00ad || (c >= 0x0600 && c <= 0x0605) || c == 0x061c || c == 0x06dd || c == 0x070f
        || c == 0x0890 || c == 0x0891 || c == 0x08e2 || c == 0x1680 || c == 0x180e
        || (c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f) || (c >= 0x205f && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x206f) || c == 0x3000 || c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb)
        || c == 0x110bd || c == 0x110cd || (c >= 0x13430 && c <= 0x1343f) || (c >= 0x1bca0 && c <= 0x1bca3)
        || (c >= 0x1d173 && c <= 0x1d17a) || c == 0xe0001 || (c >= 0xe0020 && c <= 0xe007f);
}

// text without the characters `keep` refuses.
template <typename Keep>
juce::String keepOnly (const juce::String& text, Keep&& keep)
{
    juce::String result;
    // The result is never longer than the input, so reserving the input's UTF-8 size avoids
    // regrowth while characters are appended one by one.
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (keep (c))
            result += juce::String::charToString (c);
    }

    return result;
}
} // namespace

BWFileNameFilter::BWFileNameFilter (juce::String extra, int longestName)
    : extraCharacters (std::move (extra)), longest (longestName)
{
}

bool BWFileNameFilter::isAllowed (juce::juce_wchar c) const
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    if (extraCharacters.containsChar (c))
        return true;

    // Everything else below U+00C0 is refused, so ASCII punctuation such as '.', '/' or ':' passes
    // only when listed in extraCharacters.
    return c >= 0xc0 && ! isSpaceOrFormat (c) && BWSafeFiles::isStorableCharacter (c);
}

juce::String BWFileNameFilter::filter (const juce::String& text) const
{
    return keepOnly (text, [this] (juce::juce_wchar c) { return isAllowed (c); });
}

juce::String BWFileNameFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    const auto kept = filter (newInput);

    if (longest <= 0)
        return kept;

    // What is typed replaces the selection.
    const int room = longest - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());
    // The selection counts as freed room: with longest 20, 15 characters in the field and 3
    // selected, room is 8 and only the first 8 kept characters go in. A full field gives a
    // negative room, clamped to 0, so nothing is inserted.
    return kept.substring (0, juce::jmax (0, room));
}

BWStorableTextFilter::BWStorableTextFilter (int longest)
    : juce::TextEditor::LengthAndCharacterRestriction (longest, {})
{
}

juce::String BWStorableTextFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // Unstorable characters go first, then the base class applies the length limit with an empty
    // allowed-character list, which lets every character through.
    return juce::TextEditor::LengthAndCharacterRestriction::filterNewText (editor, keepOnly (newInput, BWSafeFiles::isStorableCharacter));
}

void setUpNameField (juce::TextEditor& editor, juce::Colour background, int longest)
{
    editor.setColour (juce::TextEditor::backgroundColourId, background);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, palette[32]);
    editor.setColour (juce::TextEditor::highlightColourId, palette[52]);
    // Passing true hands the new filter to the editor, which deletes it when it is replaced or the
    // editor goes.
    editor.setInputFilter (new BWFileNameFilter (" -_()", longest), true);
}
