#pragma once

#include <cstdint>

// The kinds of messages shown to the user. Stored as a small integer; the numbers are fixed
// because other parts of the program raise them by kind.
enum class BWPopupType : std::uint8_t
{
    presetSystemFailed = 0,
    imageLoadFailed = 1,
    packImportFailed = 2,
    packExportFailed = 3,
    packExists = 4,
    presetLoadFailed = 6,
};

// What a popup of one kind shows: its title and text; where appendsArgument is true the
// text argument given with the popup follows the text, otherwise the argument is ignored.
struct BWPopupText
{
    BWPopupType kind;
    const char* name;
    const char* title;
    const char* text;
    bool appendsArgument;
};

// The entry of that kind, or null for a kind without one.
const BWPopupText* findPopupText (BWPopupType kind) noexcept;
