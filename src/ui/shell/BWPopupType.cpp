#include "ui/shell/BWPopupType.h"

namespace
{
// One row per kind. Kinds raised by the editor's own panels are added with those panels.
constexpr BWPopupText popupTexts[] = {
    { BWPopupType::presetSystemFailed, "presetSystemFailed", "Error",
      "Failed to create preset system on your drive.\r\n\r\nPlease contact support if the problem persists.", false },
    { BWPopupType::imageLoadFailed, "imageLoadFailed", "Error", "Failed to load image file.", false },
    { BWPopupType::packImportFailed, "packImportFailed", "Error", "Failed to import pack.\r\n\r\nThe file may be damaged.",
      false },
    { BWPopupType::packExportFailed, "packExportFailed", "Error", "Failed to export pack.", false },
    { BWPopupType::packExists, "packExists", "Error", "Pack with the following name already exists:\r\n\r\n", true },
    { BWPopupType::presetLoadFailed, "presetLoadFailed", "Error", "Failed to load preset with name:\r\n\r\n", true },
};
} // namespace

const BWPopupText* findPopupText (BWPopupType kind) noexcept
{
    for (const auto& entry : popupTexts)
        if (entry.kind == kind)
            return &entry;

    return nullptr;
}
