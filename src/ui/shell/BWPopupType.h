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
    packImageFailed = 5,
    presetLoadFailed = 6,
    presetSaveFailed = 7,
    presetExists = 8,
    newerVersion = 9,
    samplesMissing = 10,
    sampleImportFailed = 11,
    noMessage = 12,
    confirmPackDelete = 13,
    confirmPresetDelete = 14,
    confirmFolderRemove = 15,
    presetDeleteFailed = 16,
    libraryWriteFailed = 17,
    libraryUnreadable = 18,
};

// Which buttons a popup of one kind offers.
enum class BWPopupButtons : std::uint8_t
{
    ok,          // "Ok": closes, answers nothing
    yesNo,       // "Yes" answers 1, "No" answers 0
    yesNoCancel, // besides, "Cancel" answers -1
};

// Where the text argument given with a popup goes.
enum class BWPopupArgument : std::uint8_t
{
    ignored,   // the message stands alone
    appended,  // the message is `text` followed by the argument
    embedded,  // the message is `text`, the argument, then `suffix`
    listed,    // the argument goes into a list below the message
};

// What a popup of one kind shows.
struct BWPopupText
{
    BWPopupType kind;
    const char* name;
    const char* title;
    const char* text;
    const char* suffix;
    BWPopupArgument argument;
    BWPopupButtons buttons;
};

// The entry of that kind, or null for a kind outside the table.
const BWPopupText* findPopupText (BWPopupType kind) noexcept;
