#include "library_list_support.h"

#include "FakeFilePicker.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWUserName.h"

#include <gtest/gtest.h>

namespace library_pack_header_test
{

// The pack header: its layout, the name, author and description edited in place (renaming a
// pack, or creating one from the empty form), and its cover chosen and removed.

using namespace librarytest;

namespace
{
using Header = BWLibraryPanel::PackHeader;

class PackHeaderTest : public ::testing::Test, public ListFixture
{
protected:
    PackHeaderTest()
    {
        BWUserName::setSourceForTests ([] { return juce::String ("Ada Lovelace"); });
        addPack ("Mix", "Me", "Chords");
        addPack ("Other", "", "");
        panel = std::make_unique<BWLibraryPanel> (manager);
        panel->setSize (1000, 700);
        panel->makeFilePicker = pickers.factory();
        uitest::flushMessages();
        show (0);
    }

    ~PackHeaderTest() override
    {
        panel.reset();
        uitest::flushMessages();
        BWUserName::setSourceForTests (nullptr);
    }

    void addPack (const juce::String& name, const juce::String& author, const juce::String& description)
    {
        auto& pack = ListFixture::addPack (name);
        pack.author = author;
        pack.description = description;
    }

    // Shows pack i (-1: the new-pack form) as a click on its row would.
    void show (int i)
    {
        library.category = 5;
        library.packIndex = (std::int16_t) i;
        library.selectionChanged.emit();
        panel->rebuildPackItems();
    }

    Header& header() { return panel->packHeader; }

    // Opens the field as its edit button does, then sets its text.
    void type (juce::TextEditor& editor, const juce::String& text)
    {
        header().beginEdit (editor);
        editor.setText (text, true);
    }

    juce::StringArray packNames() const
    {
        juce::StringArray names;
        for (const auto& p : library.packs)
            names.add (p->name);
        return names;
    }

    // A small cover file for the image chooser.
    juce::File coverFile()
    {
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        auto file = model.tempFolder().getChildFile ("cover.png");
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    testsupport::FakeFilePickers pickers;
    std::unique_ptr<BWLibraryPanel> panel;
};
} // namespace

TEST (PackHeaderLayout, AtSixHundredByOneHundredSeventyFive)
{
    const auto l = BWPackHeaderLayout::compute (600, 175);
    EXPECT_TRUE (near (l.image, 26.25f, 26.25f, 122.5f, 122.5f)) << l.image.toString();
    EXPECT_TRUE (near (l.addImage, 43.75f, 43.75f, 87.5f, 87.5f)) << l.addImage.toString();
    EXPECT_TRUE (near (l.removeImage, 113.75f, 8.75f, 52.5f, 52.5f)) << l.removeImage.toString();
    EXPECT_EQ (l.labelHeight, 13);
    EXPECT_FLOAT_EQ (l.fontHeight, 11.7f);
    EXPECT_TRUE (near (l.editButtons[0], 273.75f, 13.25f, 39, 39)) << l.editButtons[0].toString();
    EXPECT_TRUE (near (l.editButtons[1], 231.75f, 54.08f, 39, 39, 0.01f)) << l.editButtons[1].toString();
    EXPECT_TRUE (near (l.editButtons[2], 273.75f, 94.92f, 39, 39, 0.01f)) << l.editButtons[2].toString();
    EXPECT_TRUE (near (l.editors[0], 178.75f, 39.25f, 395, 15.6f)) << l.editors[0].toString();
    EXPECT_TRUE (near (l.editors[1], 178.75f, 80.08f, 395, 15.6f, 0.01f)) << l.editors[1].toString();
    EXPECT_TRUE (near (l.editors[2], 178.75f, 120.92f, 395, 48.83f, 0.01f)) << l.editors[2].toString();

    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 3, 175 }, std::pair { 600, 2 } })
    {
        const auto t = BWPackHeaderLayout::compute (w, h);
        for (auto r : { t.image, t.addImage, t.editors[0], t.editors[1], t.editors[2] })
            EXPECT_TRUE (r.getWidth() >= 0.0f && r.getHeight() >= 0.0f) << w << " x " << h << " " << r.toString();
    }
}

TEST_F (PackHeaderTest, RenamingAPack)
{
    auto& name = header().nameEditor;
    EXPECT_EQ (name.getText(), "Mix");
    EXPECT_EQ (header().authorEditor.getText(), "Me");

    struct Case
    {
        const char* typed;
        const char* expected;
        bool popup;
    } cases[] = {
        { "Other", "Mix", true },     // another pack's exact name
        { "   ", "Mix", false },      // blanks: the old name comes back
        { "Mix", "Mix", false },      // unchanged
        { " Jam ", "Jam", false },    // trimmed
        { "jam", "jam", false },      // a case-only change renames
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        recorder.popups.clear();
        type (name, c.typed);
        name.onReturnKey();
        EXPECT_FALSE (name.isVisible());
        EXPECT_EQ (library.packs[0]->name, c.expected);
        EXPECT_EQ (name.getText(), c.expected);
        EXPECT_EQ (recorder.popups.size(), c.popup ? 1u : 0u);
        if (c.popup)
        {
            EXPECT_EQ (recorder.popups[0].type, BWPopupType::packExists);
        }
    }

    EXPECT_EQ (dynamic_cast<BWLibraryPanel::BrowserPresetItem*> (panel->packsItem->getSubItem (0))->name, "jam")
        << "rows rebuilt";
    EXPECT_TRUE (libraryFileText().contains ("jam"));

    // Escape restores; the focus loss that follows commits nothing.
    type (name, "Lost");
    name.onEscapeKey();
    name.onFocusLost();
    EXPECT_EQ (name.getText(), "jam");
    EXPECT_EQ (library.packs[0]->name, "jam");

    // Author and description go to the pack on commit.
    type (header().authorEditor, "Someone");
    header().authorEditor.onReturnKey();
    type (header().descriptionEditor, "Warm pads");
    header().descriptionEditor.onFocusLost();
    EXPECT_EQ (library.packs[0]->author, "Someone");
    EXPECT_EQ (library.packs[0]->description, "Warm pads");
}

// Typed or pasted, a character the library file cannot hold never reaches a pack: it would
// cost every slot, favourite and pack at the next start. The length limits stay.
TEST_F (PackHeaderTest, FieldsRefuseCharactersTheLibraryCannotStore)
{
    struct Field
    {
        const char* name;
        juce::TextEditor& editor;
        int maxLength;
    };

    const Field fields[] = { { "name", header().nameEditor, BWPresetManager::Pack::maxNameLength },
                             { "author", header().authorEditor, 30 },
                             { "description", header().descriptionEditor, 120 } };

    for (const auto& field : fields)
    {
        for (const juce::juce_wchar odd : { 0xfffe, 0xffff, 0xd800 })
        {
            SCOPED_TRACE (juce::String (field.name) + " U+" + juce::String::toHexString ((int) odd));
            header().beginEdit (field.editor);
            field.editor.setText ({}, false);
            field.editor.insertTextAtCaret ("Warm " + juce::String::charToString (odd) + "keys");
            EXPECT_EQ (field.editor.getText(), "Warm keys");
            header().cancelEdit (field.editor);
        }

        if (field.maxLength > 0)
        {
            header().beginEdit (field.editor);
            field.editor.setText ({}, false);
            field.editor.insertTextAtCaret (juce::String::repeatedString ("x", field.maxLength + 10));
            EXPECT_EQ (field.editor.getText().length(), field.maxLength) << field.name;
            header().cancelEdit (field.editor);
        }
    }
}

TEST_F (PackHeaderTest, CreatingAPackFromTheEmptyForm)
{
    show (-1);
    EXPECT_EQ (header().nameEditor.getText(), "");
    EXPECT_EQ (header().authorEditor.getText(), "Ada Lovelace");

    // Escape in the author brings the user's name back.
    type (header().authorEditor, "X");
    header().authorEditor.onEscapeKey();
    EXPECT_EQ (header().authorEditor.getText(), "Ada Lovelace");

    type (header().authorEditor, "Grace");
    header().authorEditor.onReturnKey();
    type (header().descriptionEditor, "Night chords");
    header().descriptionEditor.onReturnKey();
    EXPECT_EQ (header().authorEditor.getText(), "Grace") << "kept for the pack to come";

    // A taken name: popup 4, the name emptied, the rest kept.
    type (header().nameEditor, "Mix");
    header().nameEditor.onReturnKey();
    ASSERT_EQ (recorder.popups.size(), 1u);
    EXPECT_EQ (recorder.popups[0].text, "Mix");
    EXPECT_EQ (header().nameEditor.getText(), "");
    EXPECT_EQ (header().descriptionEditor.getText(), "Night chords");

    // Blanks do nothing; a name creates the pack as typed and shows it.
    type (header().nameEditor, "  ");
    header().nameEditor.onReturnKey();
    EXPECT_EQ (library.packs.size(), 2u);
    type (header().nameEditor, " New ");
    header().nameEditor.onReturnKey();
    ASSERT_EQ (packNames(), juce::StringArray ("Mix", "Other", " New "));
    EXPECT_EQ (library.packs[2]->author, "Grace");
    EXPECT_EQ (library.packs[2]->description, "Night chords");
    EXPECT_EQ (library.packIndex, 2);
    EXPECT_TRUE (panel->packsItem->getSubItem (2)->isSelected());
}

TEST_F (PackHeaderTest, CoverChosenShownAndRemoved)
{
    EXPECT_TRUE (header().addImageButton.isVisible());
    header().addImageButton.triggerClick();
    uitest::flushMessages();
    ASSERT_EQ (pickers.requests.size(), 1u);
    EXPECT_EQ (pickers.requests[0].request.title, "Load image for pack [Mix]..");
    EXPECT_EQ (pickers.requests[0].request.patterns, "*.jpg;*.jpeg;*.gif;*.png");

    const auto file = coverFile();
    ASSERT_TRUE (pickers.answer ({ file }));
    EXPECT_EQ (panel->imageFolder, file.getParentDirectory());
    ASSERT_TRUE (uitest::pumpUntil ([this] {
        library.deliverJobResults();
        return header().imageView.getImage().isValid();
    }));
    EXPECT_TRUE (library.packs[0]->image.isValid());
    EXPECT_FALSE (header().addImageButton.isVisible());
    EXPECT_TRUE (header().removeImageButton.isVisible());

    // A click on the cover opens the chooser although the plus button is hidden.
    // (the header hears the cover's mouse as its listener)
    auto& cover = header().imageView;
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &cover, &cover,
                                  juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    header().mouseDown (press);
    uitest::flushMessages();
    EXPECT_EQ (pickers.requests.size(), 2u);

    header().removeImageButton.triggerClick();
    uitest::flushMessages();
    EXPECT_FALSE (library.packs[0]->image.isValid());
    EXPECT_FALSE (header().imageView.getImage().isValid());
    EXPECT_TRUE (header().addImageButton.isVisible());

    const auto picture = uitest::snapshot (header());
    const auto view = header().imageView.getBounds();
    EXPECT_TRUE (uitest::regionContains (picture, view.expanded (3).withWidth (4), palette[53], 12)) << "the empty cover's outline";
}

TEST_F (PackHeaderTest, PaintAndScreenshots)
{
    // With a cover and three fields.
    header().addImageButton.triggerClick();
    uitest::flushMessages();
    ASSERT_TRUE (pickers.answer ({ coverFile() }));
    ASSERT_TRUE (uitest::pumpUntil ([this] {
        library.deliverJobResults();
        return header().imageView.getImage().isValid();
    }));
    uitest::flushMessages();
    const auto withCover = uitest::snapshot (header());
    const auto name = header().nameEditor.getBounds();
    EXPECT_TRUE (uitest::regionContains (withCover, name.translated (0, -header().labelHeight), palette[52], 30)) << "label";
    EXPECT_TRUE (uitest::regionContains (withCover, name, palette[32], 30)) << "the name";
    uitest::writeScreenshot (withCover, "pack_header.png");

    // The new-pack form: placeholders in palette 48, the empty cover outlined.
    show (-1);
    header().authorEditor.setText ({}, true);
    const auto form = uitest::snapshot (header());
    EXPECT_TRUE (uitest::regionContains (form, name, palette[48], 30)) << "placeholder";
    uitest::writeScreenshot (form, "pack_header_new.png");

    // Editing the name; a description of eight lines drawn in six.
    show (0);
    library.packs[0]->description = "One\nTwo\nThree\nFour\nFive\nSix\nSeven\nEight";
    show (0);
    header().beginEdit (header().nameEditor);
    uitest::writeScreenshot (uitest::snapshot (header()), "pack_header_editing.png");

    // Outside the pack views the header is left as it was.
    library.category = 2;
    header().refresh();
    EXPECT_EQ (header().nameEditor.getText(), "Mix");
}

// The header, or the pack, gone while the cover's job runs: the result reaches nothing.
// The form's cover still being made when its name is committed: the cover reaches the pack
// the form created, and the library file names it.
TEST_F (PackHeaderTest, ANewPacksCoverMadeAfterItsNameWasCommittedReachesThePack)
{
    show (-1);
    header().addImageButton.triggerClick();
    uitest::flushMessages();
    ASSERT_TRUE (pickers.answer ({ coverFile() }));
    type (header().nameEditor, "Late");
    header().nameEditor.onReturnKey();
    ASSERT_EQ (packNames(), juce::StringArray ("Mix", "Other", "Late"));
    EXPECT_FALSE (library.packs[2]->image.isValid()) << "the job has not ended yet";

    settleLibrary();
    library.deliverJobResults();
    uitest::flushMessages();
    ASSERT_TRUE (library.packs[2]->image.isValid());
    EXPECT_TRUE (library.packs[2]->imageName.isNotEmpty());
    EXPECT_TRUE (header().imageView.getImage().isValid()) << "the created pack is shown";
    EXPECT_TRUE (libraryFileText().contains ("image=\"" + library.packs[2]->imageName + "\""));

    // The form shown again is empty.
    show (-1);
    uitest::flushMessages();
    EXPECT_FALSE (header().imageView.getImage().isValid());
}

TEST_F (PackHeaderTest, ACoverArrivingAfterTheHeaderOrThePackWentReachesNothing)
{
    const auto file = coverFile();

    // The new-pack form's record goes with the panel.
    show (-1);
    header().addImageButton.triggerClick();
    uitest::flushMessages();
    ASSERT_TRUE (pickers.answer ({ file }));
    panel.reset();
    settleLibrary();
    library.deliverJobResults();
    uitest::flushMessages();

    // The pack deleted while its cover is on the way.
    panel = std::make_unique<BWLibraryPanel> (manager);
    panel->setSize (1000, 700);
    panel->makeFilePicker = pickers.factory();
    uitest::flushMessages();
    show (0);
    header().addImageButton.triggerClick();
    uitest::flushMessages();
    ASSERT_TRUE (pickers.answer ({ file }));
    library.packs.erase (library.packs.begin());
    settleLibrary();
    library.deliverJobResults();
    uitest::flushMessages();
    EXPECT_FALSE (library.packs[0]->image.isValid()) << "the pack that moved into its place keeps its own";
}
} // namespace library_pack_header_test
