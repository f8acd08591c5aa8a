#include "library_list_support.h"

#include "ui/kit/BWPalette.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWSavePresetPanel.h"

#include <gtest/gtest.h>

namespace library_save_panel_test
{

// The "Save New Preset" form: its layout, what it prefills from the loaded preset, and what a
// save writes, lists and reports.

using namespace librarytest;

namespace
{
class SavePanel : public ::testing::Test, public ListFixture
{
protected:
    SavePanel()
    {
        form.setSize (600, 150);
        form.closeButton.onClick = [this] { ++closes; };
    }

    void saveAs (const juce::String& typed)
    {
        form.nameEditor.setText (typed, false);
        form.save();
        uitest::flushMessages();
    }

    BWSavePresetPanel form { manager, &list };
    int closes = 0;
};
} // namespace

TEST (SavePanelLayout, AtItsSizeInTheLibraryAndClampedWhenTiny)
{
    const auto l = BWSavePresetPanelLayout::compute (600, 150);
    EXPECT_TRUE (near (l.name, 90, 46.5f, 420, 24)) << l.name.toString();
    EXPECT_FLOAT_EQ (l.nameFontHeight, 12.0f);
    EXPECT_TRUE (near (l.tags[0], 90, 78.75f, 134.4f, 16.5f)) << l.tags[0].toString();
    EXPECT_TRUE (near (l.tags[1], 232.8f, 78.75f, 134.4f, 16.5f)) << l.tags[1].toString();
    EXPECT_TRUE (near (l.tags[2], 375.6f, 78.75f, 134.4f, 16.5f)) << l.tags[2].toString();
    EXPECT_TRUE (near (l.save, 90, 103.5f, 420, 24)) << l.save.toString();
    EXPECT_TRUE (near (l.close, 554.4f, 5.55f, 24, 24)) << l.close.toString();
    EXPECT_TRUE (near (l.fill, 0, 0, 600, 148.275f)) << l.fill.toString();
    EXPECT_FLOAT_EQ (l.titleFontHeight, 12.75f);

    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 3, 150 }, std::pair { 600, 2 } })
    {
        const auto t = BWSavePresetPanelLayout::compute (w, h);
        for (auto r : { t.name, t.save, t.close, t.fill, t.title, t.tags[0], t.tags[1], t.tags[2] })
            EXPECT_TRUE (r.getWidth() >= 0.0f && r.getHeight() >= 0.0f) << w << " x " << h << " " << r.toString();
    }
}

TEST_F (SavePanel, PrefillsTheLoadedPresetsNameAndTags)
{
    writeUser ("Mine", 3, 0, 42);

    struct Case
    {
        const char* id;
        const char* name;
    };

    for (const auto& c : { Case { "FINIT", "INIT (edit)" }, Case { "FJazz Progression 01 - D", "Jazz Progression 01 - D (edit)" },
                           Case { "UMine", "Mine" } })
    {
        library.loadPreset (c.id, 0);
        form.fillFromCurrentPreset();
        EXPECT_EQ (form.nameEditor.getText(), c.name);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (form.tagBoxes[k].getSelectedId(), library.currentTags[k] + 1) << c.id << " tag " << (int) k;
    }

    // A tag outside the genres selects nothing.
    library.currentTags = { 200, 1, 0 };
    form.fillFromCurrentPreset();
    EXPECT_EQ (form.tagBoxes[0].getSelectedId(), 0);
    EXPECT_EQ (form.tagBoxes[1].getSelectedId(), 2);
    EXPECT_EQ (closes, 0);

    const auto picture = uitest::snapshot (form);
    EXPECT_TRUE (uitest::pixelIs (picture, 300, 147, palette[61], 2));
    EXPECT_EQ (picture.getPixelAt (300, 149).getAlpha(), 0); // the lowest 1.15 % stays unpainted
    EXPECT_TRUE (uitest::regionContains (picture, { 0, 16, 600, 15 }, palette[52], 30)); // "Save New Preset"
    library.loadPreset ("FINIT", 0);
    form.fillFromCurrentPreset();
    uitest::writeScreenshot (uitest::snapshot (form), "save_preset_panel.png");
}

TEST_F (SavePanel, SaveTable)
{
    writeUser ("Taken", 7, 7, 7);
    library.fastSlots[2] = "UTaken";
    auto pack = std::make_unique<BWPresetManager::Pack>();
    pack->name = "P";
    pack->presetIds = { "UTaken" };
    library.packs.push_back (std::move (pack));
    show (2);

    // A new name, trimmed, with its tags: written, loaded, listed as loaded, form closed.
    form.tagBoxes[0].setSelectedId (43, juce::dontSendNotification);
    form.tagBoxes[1].setSelectedId (0, juce::dontSendNotification); // nothing selected: no genre
    form.tagBoxes[2].setSelectedId (3, juce::dontSendNotification);
    saveAs (" My Song ");
    EXPECT_TRUE (library.userFolder.getChildFile ("My Song.bwp").existsAsFile());
    EXPECT_EQ (library.readPresetTags ("UMy Song"), (BWPresetManager::Tags { 42, 0, 2 }));
    EXPECT_EQ (library.currentPresetId, "UMy Song");
    EXPECT_TRUE (row ("UMy Song").isLoaded);
    EXPECT_TRUE (recorder.popups.empty());
    EXPECT_EQ (closes, 1);

    // Blank: nothing, the form stays.
    saveAs ("   ");
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (recorder.popups.empty());

    // INIT and a factory name: popup 7 with the trimmed name, nothing written, form closed.
    for (const juce::String name : { "INIT", " Jazz Progression 01 - D" })
    {
        SCOPED_TRACE (name);
        const auto before = library.userFolder.findChildFiles (juce::File::findFiles, false).size();
        recorder.popups.clear();
        const int closesBefore = closes;
        saveAs (name);
        ASSERT_EQ (recorder.popups.size(), (size_t) 1);
        EXPECT_EQ (recorder.popups[0].type, BWPopupType::presetSaveFailed);
        EXPECT_EQ (recorder.popups[0].text, name.trim());
        EXPECT_EQ (library.userFolder.findChildFiles (juce::File::findFiles, false).size(), before);
        EXPECT_EQ (closes, closesBefore + 1);
    }

    // An existing user name is replaced without a question; its slot and pack stay.
    recorder.popups.clear();
    saveAs ("Taken");
    EXPECT_TRUE (recorder.popups.empty());
    EXPECT_EQ (library.readPresetTags ("UTaken"), (BWPresetManager::Tags { 42, 0, 2 }));
    EXPECT_EQ (library.fastSlots[2], "UTaken");
    EXPECT_EQ (library.packs[0]->presetIds.count ("UTaken"), (size_t) 1);
}

// Opening the form from the library shows the user presets first, with one notification, so
// the list is already on that view when the form appears above it.
TEST_F (SavePanel, ShowingTheFormFromTheLibraryShowsTheUserPresetsFirst)
{
    BWLibraryPanel panel (manager);
    panel.setSize (1014, 698);
    library.category = 5;
    library.packIndex = 0;
    uitest::flushMessages();

    struct Watcher : BWListener
    {
        int calls = 0;
    } watcher;
    watcher.bind (library.selectionChanged, [&watcher] { ++watcher.calls; });

    panel.showSavePresetPanel (true);
    EXPECT_EQ (library.category, 2);
    EXPECT_EQ (library.packIndex, -1);
    EXPECT_TRUE (panel.savePresetPanel.isVisible());
    uitest::flushMessages();
    EXPECT_EQ (watcher.calls, 1);

    panel.showSavePresetPanel (false);
    library.category = 3;
    uitest::flushMessages();
    EXPECT_EQ (watcher.calls, 1) << "hiding the form leaves the view alone";
    EXPECT_EQ (library.category, 3);
}
} // namespace library_save_panel_test
