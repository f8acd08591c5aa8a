#include "ReviewWindowSupport.h"
#include "EditorWindow.h"
#include "UiHarness.h"

#include "FakeMidi.h"
#include "engine/BWMidiManager.h"
#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWArpEditor.h"
#include "ui/chord_editor/BWArpTimeEditor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/chord_editor/BWInversionsEditor.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWPresetController.h"
#include "ui/library/BWPresetList.h"
#include "ui/library/BWSavePresetPanel.h"
#include "ui/panels/BWSettingsPanel.h"
#include "ui/performance/BWKeyboardPanel.h"
#include "ui/performance/BWMidiKeyboard.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace review_window_test
{

// The whole editor in a real window, driven through the window's peer as a musician drives it:
// every drop-down opened where it lives, and views that have to agree with each other.

namespace
{
using R = juce::Rectangle<int>;
using reviewwin::MenuLook;

//==============================================================================
struct EditorWindow : uitest::EditorWindow
{
    testsupport::ScopedFakeMidi fake; // before the model, whose processor opens the devices
    uitest::ModelFixture model;
    BWManager& manager = model.manager();

    BWMainView& view() { return *editor->mainView; }

    ::testing::AssertionResult open (int width, int height) { return uitest::EditorWindow::open (model, "Review", width, height); }

    // The editor goes before the model it shows.
    ~EditorWindow() { close(); }

    // A click on the middle of a control, never the second of a double click; slides end.
    void clickCentre (juce::Component& c)
    {
        input->advanceClock (1000);
        input->click (c, c.getLocalBounds().getCentre().toFloat());
        uitest::flushMessages();
        uitest::finishAnimations();
        uitest::flushMessages();
    }
};

//==============================================================================
// Every drop-down of the editor.

// The box to open, reached the way a musician reaches it, and how its menu draws its items.
struct DropDown
{
    const char* name;
    std::function<juce::Component& (EditorWindow&)> reach;
    MenuLook look;
    // Texts of the product's own tables are judged; names the system gives (devices) only
    // reported.
    bool fixedTexts = true;
    // Where on the box the click goes, as a share of its size.
    juce::Point<float> clickAt { 0.5f, 0.5f };
};

BWChordEditorPanel& chordEditor (EditorWindow& w) { return *w.view().chordEditorPanel; }

BWLibraryPanel& openLibrary (EditorWindow& w, bool saveForm)
{
    auto& bar = w.view().headerPanel->presetBar;
    w.clickCentre (saveForm ? static_cast<juce::Component&> (bar.saveButton) : static_cast<juce::Component&> (bar.presetButton));
    return *w.view().libraryPanel;
}

// A row of the library's list; the tree may rebuild a row's component when rows change
// height, so it is looked up afresh each time.
BWPresetList::PresetItem::PresetComponent& presetRow (BWLibraryPanel& library, const juce::String& id)
{
    auto& list = library.presetList;
    auto* row = list.findRow (id);
    if (row == nullptr)
        throw std::runtime_error ("the library does not list " + id.toStdString());
    list.scrollToKeepItemVisible (row);
    uitest::pumpUntil ([&] { return list.getItemComponent (row) != nullptr; });
    auto* wrapper = list.getItemComponent (row);
    if (wrapper == nullptr || wrapper->getNumChildComponents() == 0)
        throw std::runtime_error ("the row of " + id.toStdString() + " has no component");
    return dynamic_cast<BWPresetList::PresetItem::PresetComponent&> (*wrapper->getChildComponent (0));
}

// A user preset of the musician's own (a factory row's tags cannot be changed), listed in
// the library opened from the preset bar.
BWLibraryPanel& libraryWithUserPreset (EditorWindow& w)
{
    auto& presets = w.manager.presetManager;
    presets.userFolder.getChildFile ("Groove.bwp")
        .replaceWithText ("<?xml version=\"1.0\"?>\r\n<" + presetTag + " t0=\"3\"/>\r\n");
    presets.loadLibrary();
    auto& library = openLibrary (w, false);
    library.presetList.refresh (false);
    uitest::flushMessages();
    return library;
}

BWSettingsPanel& openSettings (EditorWindow& w)
{
    w.clickCentre (w.view().headerPanel->settingsButton);
    return *w.view().settingsPanel;
}

std::vector<DropDown> dropDowns()
{
    return {
        { "root", [] (EditorWindow& w) -> juce::Component& { return chordEditor (w).rootComboBox; }, MenuLook::checkableRow },
        { "scale", [] (EditorWindow& w) -> juce::Component& { return chordEditor (w).scaleComboBox; }, MenuLook::checkableRow },
        { "chord", [] (EditorWindow& w) -> juce::Component& { return chordEditor (w).chordComboBox; }, MenuLook::checkableRow },
        { "octave", [] (EditorWindow& w) -> juce::Component& { return chordEditor (w).octaveComboBox; }, MenuLook::checkableRow },
        // The inversion's Trigger lies over the box's left end: the arrow side opens the menu.
        { "inversion",
          [] (EditorWindow& w) -> juce::Component& {
              w.manager.dice.adapter.invertChord.set (true, BWWriteFlags::notify);
              uitest::flushMessages();
              return chordEditor (w).inversionsEditor.inversionBox;
          },
          MenuLook::checkableRow, true, { 0.97f, 0.5f } },
        { "arp_rate",
          [] (EditorWindow& w) -> juce::Component& {
              w.manager.dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::notify);
              uitest::flushMessages();
              return *chordEditor (w).arpTimeEditor.arpEditor->rateComboBox;
          },
          MenuLook::checkableRow },
        { "note_length",
          [] (EditorWindow& w) -> juce::Component& {
              w.manager.sequencer.enabled.set (true, BWWriteFlags::notify);
              uitest::flushMessages();
              return *w.view().sequencerPanel->noteLengthBox;
          },
          MenuLook::combo },
        { "genre", [] (EditorWindow& w) -> juce::Component& { return openLibrary (w, false).genreBox; }, MenuLook::tag },
        { "save_tag", [] (EditorWindow& w) -> juce::Component& { return openLibrary (w, true).savePresetPanel.tagBoxes[0]; },
          MenuLook::tag },
        { "row_tag",
          [] (EditorWindow& w) -> juce::Component& {
              auto& library = libraryWithUserPreset (w);
              auto& item = presetRow (library, "UGroove").item;
              w.clickCentre (presetRow (library, "UGroove").expandButton);
              uitest::pumpUntil ([&] { return item.isOpen() && ! item.isTimerRunning(); });
              uitest::flushMessages();
              return presetRow (library, "UGroove").tagBoxes[0];
          },
          MenuLook::tag },
        { "fast_slot", [] (EditorWindow& w) -> juce::Component& { return presetRow (libraryWithUserPreset (w), "UGroove").fastSlotBox; }, MenuLook::fastSlot },
        { "mapping_number",
          [] (EditorWindow& w) -> juce::Component& {
              auto& list = *openSettings (w).mappingsList;
              list.scrollToEnsureRowIsOnscreen (3);
              return static_cast<BWSettingsPanel::MidiMappingsListItem*> (list.getComponentForRowNumber (3))->numberCombo;
          },
          MenuLook::mapping },
        // A target that may learn a note, switched to KEY: its menu lists the note names.
        { "mapping_key",
          [] (EditorWindow& w) -> juce::Component& {
              auto& list = *openSettings (w).mappingsList;
              const int row = 10; // "Load Preset 1"
              list.scrollToEnsureRowIsOnscreen (row);
              auto* item = static_cast<BWSettingsPanel::MidiMappingsListItem*> (list.getComponentForRowNumber (row));
              if (! item->kindSwitch.getToggleState())
                  w.clickCentre (item->kindSwitch);
              item = static_cast<BWSettingsPanel::MidiMappingsListItem*> (list.getComponentForRowNumber (row));
              if (! item->numberCombo.getComponentID().startsWith ("KEY"))
                  throw std::runtime_error ("the row did not switch to KEY");
              return item->numberCombo;
          },
          MenuLook::mapping },
        { "output_device",
          [] (EditorWindow& w) -> juce::Component& {
              // Names as a Linux machine lists its ports.
              w.fake.addOutput ("Midi Through Port-0", "through");
              w.fake.addOutput ("USB MIDI Interface MIDI 1", "usb");
              w.manager.midiManager.timerCallback();
              auto& list = *openSettings (w).outputsList;
              return static_cast<BWSettingsPanel::MidiOutputsListItem*> (list.getComponentForRowNumber (0))->deviceCombo;
          },
          MenuLook::mapping, false },
        { "channel", [] (EditorWindow& w) -> juce::Component& { return *openSettings (w).channelCombo; }, MenuLook::combo },
    };
}

// The items of the open menu with their rectangles in the menu's coordinates.
std::vector<reviewwin::MenuItemArea> itemsOf (juce::Component& box, juce::Component& menu)
{
    std::vector<reviewwin::MenuItemArea> items;
    if (auto* checkable = dynamic_cast<BWCheckableComboBox*> (&box))
    {
        // A checkable row draws its text itself, in its own bounds.
        for (int i = 0; i < checkable->getNumItems(); ++i)
            if (auto* row = checkable->getRow (i))
                items.push_back ({ checkable->getItem (i)->text, menu.getLocalArea (row, row->getLocalBounds()) });
        return items;
    }
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&box))
        return reviewwin::comboMenuItems (*combo, menu);
    return items;
}

bool menuShowingFor (juce::Component& box)
{
    if (auto* checkable = dynamic_cast<BWCheckableComboBox*> (&box))
        return checkable->isMenuShowing();
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&box))
        return combo->isPopupActive();
    return false;
}

struct Size
{
    int width, height;
};

void PrintTo (const Size& size, std::ostream* os) { *os << size.width << "x" << size.height; }

class ReviewDropDownsWindow : public ::testing::TestWithParam<Size>
{
protected:
    void SetUp() override { UITEST_REQUIRE_DISPLAY(); }
};

// Each drop-down, opened by a click through the window at this size: its menu opens inside
// the main view, lies wholly on it, fits every item's text, and Escape closes it leaving
// nothing behind. What the items' texts need is written to review_menus_<size>.md.
TEST_P (ReviewDropDownsWindow, EveryDropDownOpensInsideTheMainViewFitsItsTextsAndClosesOnEscape)
{
    const auto size = GetParam();
    const auto sizeName = juce::String (size.width) + "x" + juce::String (size.height);
    const float minimumScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    std::ostringstream report;
    report << "# Drop-downs open at " << sizeName << "\n\n"
           << "Ratio: room for the text / the text's natural width, worst item first; below 1 the text is squeezed, below "
           << minimumScale << " cut.\n\n| box | menu bounds | items | worst ratio | squeezed | cut |\n|---|---|---|---|---|---|\n";

    for (const auto& d : dropDowns())
    {
        SCOPED_TRACE (std::string (d.name) + " at " + sizeName.toStdString());
        EditorWindow w;
        ASSERT_TRUE (w.open (size.width, size.height));
        auto& view = w.view();
        juce::Component* boxPointer = nullptr;
        try
        {
            boxPointer = &d.reach (w);
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << e.what();
            continue;
        }
        auto& box = *boxPointer;
        if (! box.isShowing())
        {
            ADD_FAILURE() << "the box is not shown";
            report << "| " << d.name << " | not shown | | | | |\n";
            continue;
        }

        w.input->advanceClock (1000);
        w.input->click (box, { d.clickAt.x * (float) box.getWidth(), d.clickAt.y * (float) box.getHeight() });
        if (! uitest::pumpUntil ([&] { auto* m = reviewwin::findOpenMenu (view); return m != nullptr && m->isShowing(); }))
        {
            ADD_FAILURE() << "a click on the box opened no menu";
            report << "| " << d.name << " | no menu opened | | | | |\n";
            continue;
        }
        uitest::flushMessages();
        // A menu may close by itself meanwhile (it does when the application loses the X input
        // focus): only one still there is looked at.
        auto* openMenu = reviewwin::findOpenMenu (view);
        if (openMenu == nullptr)
        {
            ADD_FAILURE() << "the menu closed by itself";
            report << "| " << d.name << " | closed by itself | | | | |\n";
            continue;
        }
        auto& menu = *openMenu;
        EXPECT_TRUE (menuShowingFor (box));

        // Where it opened.
        EXPECT_EQ (menu.getParentComponent(), &view) << "the menu opened as a window of its own";
        const auto onView = view.getLocalArea (nullptr, menu.getScreenBounds());
        EXPECT_TRUE (view.getLocalBounds().contains (onView)) << "menu at " << onView.toString();

        // Its items' texts.
        const auto items = itemsOf (box, menu);
        EXPECT_FALSE (items.empty());
        float worst = 10.0f;
        juce::String worstText;
        int squeezed = 0, cut = 0, hidden = 0;
        juce::StringArray cutTexts;
        for (const auto& item : items)
        {
            if (! menu.getLocalBounds().contains (item.area))
            {
                ++hidden; // scrolled out of the menu
                continue;
            }
            const auto room = reviewwin::textRoom (d.look, item.area.getWidth(), item.area.getHeight());
            const auto need = room.font.getStringWidthFloat (item.text);
            if (need <= 0.0f)
                continue;
            const auto ratio = room.width / need;
            if (ratio < worst)
            {
                worst = ratio;
                worstText = item.text;
            }
            if (ratio < minimumScale)
            {
                ++cut;
                cutTexts.add (item.text + " " + juce::String (ratio, 2));
            }
            else if (ratio < 1.0f)
                ++squeezed;
        }
        EXPECT_EQ (hidden, 0) << "items out of the menu's sight";
        if (d.fixedTexts)
        {
            EXPECT_EQ (cut, 0) << "cut: " << cutTexts.joinIntoString (", ");
        }

        report << "| " << d.name << " | " << onView.toString() << (menu.getParentComponent() == &view ? "" : " (own window)")
               << " | " << items.size() << " | " << juce::String (worst, 2) << " \"" << worstText << "\" | " << squeezed
               << " | " << cut << (cutTexts.isEmpty() ? juce::String() : ": " + cutTexts.joinIntoString (", "))
               << (d.fixedTexts ? "" : " (names of the system, not judged)") << " |\n";

        uitest::writeScreenshot (uitest::snapshot (*w.window), "review_menu_" + juce::String (d.name) + "_" + sizeName + ".png");

        // Escape closes it, and nothing stays open or modal.
        w.input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (uitest::pumpUntil ([&] { return reviewwin::countMenus (view) == 0; })) << "a menu is still there";
        EXPECT_FALSE (menuShowingFor (box));
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }

    const auto file = uitest::screenshotFolder().getChildFile ("review_menus_" + sizeName + ".md");
    file.replaceWithText (report.str());
}

INSTANTIATE_TEST_SUITE_P (Sizes, ReviewDropDownsWindow, ::testing::Values (Size { 1024, 768 }, Size { 820, 615 }),
                          [] (const ::testing::TestParamInfo<Size>& size) {
                              return std::to_string (size.param.width) + "x" + std::to_string (size.param.height);
                          });
} // namespace

//==============================================================================
// Views that have to agree with each other, in the whole editor.
namespace
{
class ReviewTogetherWindow : public ::testing::Test, public EditorWindow
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        ASSERT_TRUE (open (1024, 768));
    }

    // Opens a plain combo box's menu by a click and lets the quarter second pass in which the
    // menu ignores releases (it takes them for the release of the opening click).
    juce::Component* openMenu (juce::ComboBox& box)
    {
        input->advanceClock (1000);
        input->click (box, box.getLocalBounds().getCentre().toFloat());
        if (! uitest::pumpUntil ([&] { auto* m = reviewwin::findOpenMenu (view()); return m != nullptr && m->isShowing(); }))
            return nullptr;
        uitest::waitPastMenuOpening();
        return reviewwin::findOpenMenu (view());
    }
};

// A key number chosen for "Load Preset 1" in the settings (its row reached by the mouse
// wheel) marks that key on the on-screen keyboard at once, in the learned colour.
TEST_F (ReviewTogetherWindow, AKeyLearnedInTheSettingsLightsOnTheKeyboardAtOnce)
{
    auto& settings = openSettings (*this);
    auto& list = *settings.mappingsList;
    int row = -1;
    for (int i = 0; i < BWMidiManager::numTargets; ++i)
        if (juce::String (BWMidiManager::targets[(size_t) i].name) == "Load Preset 1")
            row = i;
    ASSERT_GE (row, 0);

    // Wheel down over the list until the row is wholly in sight.
    const auto rowInSight = [&] {
        const auto* c = list.getComponentForRowNumber (row);
        return c != nullptr && c->isShowing()
               && list.getViewport()->getViewArea().contains (list.getViewport()->getViewedComponent()->getLocalArea (c, c->getLocalBounds()));
    };
    for (int i = 0; i < 40 && ! rowInSight(); ++i)
    {
        input->advanceClock (100);
        input->wheel (list, list.getLocalBounds().getCentre().toFloat(), -0.2f);
        uitest::flushMessages();
    }
    ASSERT_TRUE (rowInSight()) << "the wheel never brought the row in sight";
    auto* item = static_cast<BWSettingsPanel::MidiMappingsListItem*> (list.getComponentForRowNumber (row));
    ASSERT_EQ (item->nameLabel.getText(), "Load Preset 1");

    if (! item->kindSwitch.getToggleState())
        clickCentre (item->kindSwitch); // to KEY
    item = static_cast<BWSettingsPanel::MidiMappingsListItem*> (list.getComponentForRowNumber (row));
    ASSERT_TRUE (item->kindSwitch.getToggleState());
    ASSERT_TRUE (item->numberCombo.getComponentID().startsWith ("KEY"));

    // A white key of the keyboard left of the settings panel, not learned yet.
    auto& keyboard = view().keyboardPanel->keyboard;
    int note = -1;
    for (int n = keyboard.getRangeStart() + 2; n <= keyboard.getRangeEnd() && note < 0; ++n)
    {
        const auto key = view().getLocalArea (&keyboard, keyboard.getRectangleForKey (n));
        if (! juce::MidiMessage::isMidiNoteBlack (n) && ! keyboard.isLearned (n) && key.getRight() < (float) settings.getX())
            note = n;
    }
    ASSERT_GE (note, 0);
    const auto body = computeWhiteKeyBody (keyboard.getRectangleForKey (note)).getCentre();
    const auto probe = window->getLocalPoint (&keyboard, body).roundToInt();
    ASSERT_TRUE (uitest::pixelIs (uitest::snapshot (*window), probe.x, probe.y, palette[28], 10)) << "an unlearned white key";

    // The menu's items: "-", then the notes from 0 up.
    auto* menu = openMenu (item->numberCombo);
    ASSERT_NE (menu, nullptr);
    const auto items = reviewwin::comboMenuItems (item->numberCombo, *menu);
    ASSERT_EQ ((int) items.size(), 129);
    const auto& choice = items[(size_t) note + 1];
    ASSERT_EQ (choice.text, juce::MidiMessage::getMidiNoteName (note, true, true, 4));
    // Pointed at first, as a hand moves there, then clicked.
    auto* itemComponent = menu->getComponentAt (choice.area.getCentre());
    ASSERT_NE (itemComponent, nullptr);
    input->advanceClock (1000);
    input->moveTo (*itemComponent, { 5.0f, 5.0f });
    ASSERT_TRUE (uitest::flushMessages());
    input->click (*itemComponent, { 10.0f, 5.0f });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return reviewwin::countMenus (view()) == 0; }));
    ASSERT_TRUE (uitest::flushMessages());

    EXPECT_EQ (manager.midiManager.getNoteTarget (note), row);
    EXPECT_TRUE (keyboard.isLearned (note));
    const auto after = uitest::snapshot (*window);
    uitest::writeScreenshot (after, "review_together_learned_key.png");
    EXPECT_TRUE (uitest::pixelIs (after, probe.x, probe.y, palette[23], 10)) << "the learned key " << choice.text;
}

// The collapse button clicked with the settings open: the editor goes to 820 x 615 and the
// settings stay open at their place in that layout.
TEST_F (ReviewTogetherWindow, ACollapseClickWithTheSettingsOpenKeepsThemOpenInTheCollapsedLayout)
{
    auto& settings = openSettings (*this);
    ASSERT_TRUE (manager.settingsVisible.get());
    ASSERT_EQ (settings.getBounds(), R (614, 69, 404, 690)) << "the end of its slide";

    clickCentre (view().headerPanel->collapseButton);
    ASSERT_TRUE (uitest::pumpUntil ([&] {
        uitest::finishAnimations();
        return editor->getWidth() == 820 && editor->getHeight() == 615;
    }));
    uitest::flushMessages();
    uitest::finishAnimations();
    uitest::flushMessages();

    EXPECT_TRUE (manager.collapsed.get());
    EXPECT_TRUE (manager.settingsVisible.get());
    EXPECT_TRUE (settings.isShowing());
    EXPECT_EQ (settings.getBounds(), R (492, 56, 324, 553));
    uitest::writeScreenshot (uitest::snapshot (*window), "review_together_collapsed_settings.png");
}

// A message raised while the library is open shows over the library, inside its rectangle,
// and takes the clicks there.
TEST_F (ReviewTogetherWindow, APopupRaisedWhileTheLibraryIsOpenShowsInsideTheLibrary)
{
    auto& library = openLibrary (*this, false);
    ASSERT_TRUE (library.isShowing());
    const R libraryArea (5, 65, 1014, 698);
    ASSERT_EQ (library.getBounds(), libraryArea);

    manager.popupSignal.emit (BWPopupType::packExists, "Pack A", {});
    uitest::fireTimer (manager.popupSignal);
    auto& layer = view().popupController;
    ASSERT_TRUE (uitest::pumpUntil ([&] { return layer.isShowing() && layer.getTopPopup() != nullptr; }));
    uitest::flushMessages();
    uitest::finishAnimations();

    EXPECT_EQ (layer.getBounds(), libraryArea);
    auto* popup = layer.getTopPopup();
    const auto onView = view().getLocalArea (popup, popup->getLocalBounds());
    EXPECT_TRUE (libraryArea.contains (onView)) << onView.toString();
    const auto centre = onView.getCentre();
    auto* hit = view().getComponentAt (centre);
    EXPECT_TRUE (hit == popup || popup->isParentOf (hit)) << "the popup is behind something";
    uitest::writeScreenshot (uitest::snapshot (*window), "review_together_popup_in_library.png");
}
} // namespace
} // namespace review_window_test
