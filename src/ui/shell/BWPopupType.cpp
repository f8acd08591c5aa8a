/*
 * Holds the fixed text of every popup kind in one constant table and finds a kind's row by
 * searching it. Each row pairs a kind with its name, title, message and optional suffix, and says
 * where the caller's argument goes and which buttons the popup offers. Rows are matched on their
 * kind field, not their position, so the lookup compares kinds, and a kind with no row gives null.
 */
#include "ui/shell/BWPopupType.h"

namespace
{
using A = BWPopupArgument;
using B = BWPopupButtons;

// One row per kind, in kind order. Errors come first and are answered by Ok alone; the
// questions 13 to 15 are warnings answered by Yes and No (and Cancel for a pack); a failed
// delete, a failed library write and an unreadable library, added later, are errors again.
constexpr BWPopupText popupTexts[] = {
    { BWPopupType::presetSystemFailed, "presetSystemFailed", "Error",
      "Failed to create preset system on your drive.\r\n\r\nPlease contact support if the problem persists.", "",
      A::ignored, B::ok },
    { BWPopupType::imageLoadFailed, "imageLoadFailed", "Error", "Failed to load image file.", "", A::ignored, B::ok },
    { BWPopupType::packImportFailed, "packImportFailed", "Error", "Failed to import pack.\r\n\r\nThe file may be damaged.", "",
      A::ignored, B::ok },
    { BWPopupType::packExportFailed, "packExportFailed", "Error", "Failed to export pack.", "", A::ignored, B::ok },
    { BWPopupType::packExists, "packExists", "Error", "Pack with the following name already exists:\r\n\r\n", "",
      A::appended, B::ok },
    { BWPopupType::packImageFailed, "packImageFailed", "Error", "Failed to assign pack image:\r\n\r\n", "", A::appended,
      B::ok },
    { BWPopupType::presetLoadFailed, "presetLoadFailed", "Error", "Failed to load preset with name:\r\n\r\n", "",
      A::appended, B::ok },
    { BWPopupType::presetSaveFailed, "presetSaveFailed", "Error", "Failed to save preset with name:\r\n\r\n", "",
      A::appended, B::ok },
    { BWPopupType::presetExists, "presetExists", "Error", "Preset with the following name already exists:\r\n\r\n", "",
      A::appended, B::ok },
    { BWPopupType::newerVersion, "newerVersion", "Error",
      "The preset or plugin state was saved with newer version of Tunehive", "", A::ignored, B::ok },
    { BWPopupType::samplesMissing, "samplesMissing", "Error", "The following audio samples are missing or invalid:", "",
      A::listed, B::ok },
    { BWPopupType::sampleImportFailed, "sampleImportFailed", "Error", "Failed to import new user sample", "", A::ignored,
      B::ok },
    { BWPopupType::noMessage, "noMessage", "Error", "", "", A::ignored, B::ok },
    { BWPopupType::confirmPackDelete, "confirmPackDelete", "Warning", "Are you sure you want to delete ",
      " pack.\r\n\r\nRemove presets along with the pack?", A::embedded, B::yesNoCancel },
    { BWPopupType::confirmPresetDelete, "confirmPresetDelete", "Warning",
      "Are you sure you want to delete this preset:\r\n\r\n", "", A::appended, B::yesNo },
    { BWPopupType::confirmFolderRemove, "confirmFolderRemove", "Warning",
      "Are you sure you want to remove this folder from the list:\r\n\r\n", "", A::appended, B::yesNo },
    { BWPopupType::presetDeleteFailed, "presetDeleteFailed", "Error", "Failed to delete preset with name:\r\n\r\n", "",
      A::appended, B::ok },
    { BWPopupType::libraryWriteFailed, "libraryWriteFailed", "Error", "Failed to save preset library.", "", A::ignored, B::ok },
    { BWPopupType::libraryUnreadable, "libraryUnreadable", "Error",
      "Failed to read preset library.\r\n\r\nThe damaged file was kept beside the new one.", "", A::ignored, B::ok },
};
} // namespace

// Callers must check for null before reading the row's strings.
const BWPopupText* findPopupText (BWPopupType kind) noexcept
{
    // The search is linear over the 19 rows and returns the first match, so a duplicated kind
    // would hide its later row. For example, confirmPackDelete (13) is found at the fourteenth
    // row.
    for (const auto& entry : popupTexts)
        if (entry.kind == kind)
            return &entry;

    // Every declared kind from 0 to 18 has a row, so this is reached only for a value cast from an
    // integer outside that set, such as 19.
    return nullptr;
}
