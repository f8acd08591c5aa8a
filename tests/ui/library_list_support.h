#pragma once

// Shared by the preset-list tests: a list on the real library, user presets written by the
// test, and a recorder of the popups the list asks for.

#include "UiHarness.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "plugin/BWPresetManager.h"
#include "ui/library/BWPresetList.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace librarytest
{
using Row = BWPresetList::PresetItem;
using RowComponent = BWPresetList::PresetItem::PresetComponent;

struct Popup
{
    BWPopupType type;
    juce::String text;
    std::function<void (int)> answer;
};

// What a main view would show: every popup the model's signal carries.
struct PopupRecorder : BWListener
{
    explicit PopupRecorder (BWManager& manager)
    {
        bind (manager.popupSignal, [this] (BWPopupType type, juce::String text, std::function<void (int)> answer) {
            popups.push_back ({ type, text, std::move (answer) });
        });
    }

    std::vector<Popup> popups;
};

// A rectangle computed in floating point is (x, y, w, h) within the tolerance.
inline bool near (juce::Rectangle<float> r, float x, float y, float w, float h, float tolerance = 0.01f)
{
    return std::abs (r.getX() - x) < tolerance && std::abs (r.getY() - y) < tolerance
        && std::abs (r.getWidth() - w) < tolerance && std::abs (r.getHeight() - h) < tolerance;
}

// A preset file as small as the library accepts, with its three tags.
inline juce::String presetText (int t0, int t1, int t2)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + presetTag + " t0=\"" + juce::String (t0) + "\" t1=\""
         + juce::String (t1) + "\" t2=\"" + juce::String (t2) + "\"/>\r\n";
}

struct ListFixture
{
    ListFixture()
    {
        list.rowUnit = 628;
        list.setSize (636, 628);
    }

    ~ListFixture() { settleLibrary(); }

    // A user preset file written behind the library's back, then listed by a rescan.
    juce::File writeUser (const juce::String& name, int t0 = 0, int t1 = 0, int t2 = 0)
    {
        auto file = library.userFolder.getChildFile (name + ".bwp");
        file.replaceWithText (presetText (t0, t1, t2));
        library.scanUserPresets();
        return file;
    }

    // A pack appended to the library's list, not yet in the library file.
    BWPresetManager::Pack& addPack (const juce::String& name, BWPresetIdSet ids = {})
    {
        auto pack = std::make_unique<BWPresetManager::Pack>();
        pack->name = name;
        pack->presetIds = std::move (ids);
        library.packs.push_back (std::move (pack));
        return *library.packs.back();
    }

    void show (int category, int packIndex = -1)
    {
        library.category = (std::uint8_t) category;
        library.packIndex = (std::int16_t) packIndex;
        list.refresh (false);
    }

    std::vector<juce::String> ids() const
    {
        std::vector<juce::String> result;
        for (auto* row : list.getRows())
            result.push_back (row->id);
        return result;
    }

    Row& row (const juce::String& id)
    {
        auto* r = list.findRow (id);
        EXPECT_NE (r, nullptr) << id;
        return *r;
    }

    // Opens a row and runs its height animation to the end.
    Row& openFully (const juce::String& id)
    {
        auto& r = row (id);
        r.setOpen (true);
        while (r.isTimerRunning())
            uitest::fireTimer (r);
        uitest::flushMessages();
        return r;
    }

    // The row's component: the tree builds it for a row on screen once its update ran.
    RowComponent* component (const juce::String& id)
    {
        uitest::flushMessages();
        auto* r = list.findRow (id);

        if (r == nullptr)
            return nullptr;

        list.scrollToKeepItemVisible (r);
        uitest::flushMessages();

        if (auto* wrapper = list.getItemComponent (r))
            for (auto* child : wrapper->getChildren())
                if (auto* c = dynamic_cast<RowComponent*> (child))
                    return c;

        return nullptr;
    }

    // Waits for the library writer, so library.bwx holds every save made so far.
    void settleLibrary()
    {
        for (int i = 0; i < 2000 && library.pool.getNumJobs() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    juce::String libraryFileText()
    {
        settleLibrary();
        return library.libraryFile.loadFileAsString();
    }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWPresetManager& library = manager.presetManager;
    PopupRecorder recorder { manager };
    BWPresetList list { manager };
};
} // namespace librarytest
