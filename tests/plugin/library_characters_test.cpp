#include "plugin/BWPresetLibraryFile.h"
#include "plugin/BWSafeFiles.h"

#include "StateTestHelpers.h"
#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// What the library writes it must read back: names with characters its files cannot hold.

using namespace packtest;

namespace
{
// The characters the reader refuses, spelled as references or as text.
const juce::juce_wchar unstorableCharacters[] = { 0xfffe, 0xffff, 0xd800 };

juce::String codePoint (juce::juce_wchar c)
{
    return "U+" + juce::String::toHexString ((int) c).toUpperCase();
}

struct LibraryContents
{
    std::vector<juce::String> favourites;
    std::array<juce::String, BWPresetManager::numFastSlots> slots;
    std::vector<std::pair<juce::String, std::vector<juce::String>>> packs;

    explicit LibraryContents (const BWPresetManager& library)
        : favourites (library.favouriteIds.begin(), library.favouriteIds.end()), slots (library.fastSlots)
    {
        for (const auto& pack : library.packs)
            packs.push_back ({ pack->name + "|" + pack->author + "|" + pack->description,
                               { pack->presetIds.begin(), pack->presetIds.end() } });
    }

    bool operator== (const LibraryContents& other) const
    {
        return favourites == other.favourites && slots == other.slots && packs == other.packs;
    }
};
} // namespace

// Whatever odd character reaches the library (a file put into the User folder by hand, a
// pack's name, author or description), the musician's favourites, slots and packs survive a
// restart. The pack fields stand for texts that got past the fields' filters: they are
// stored with U+FFFD in place of the character.
TEST (LibraryCharacters, OddCharactersNeverCostTheLibraryAtTheNextStart)
{
    enum class Place { userFileName, packName, packAuthor, packDescription };
    const std::pair<Place, const char*> places[] = { { Place::userFileName, "a file name in the User folder" },
                                                     { Place::packName, "a pack's name" },
                                                     { Place::packAuthor, "a pack's author" },
                                                     { Place::packDescription, "a pack's description" } };

    for (const auto& [place, placeName] : places)
    {
        for (const auto odd : unstorableCharacters)
        {
            SCOPED_TRACE (juce::String (placeName) + " with " + codePoint (odd));
            plugintest::ScopedDataHome home;
            const auto text = "Warm " + juce::String::charToString (odd) + "keys";
            std::optional<LibraryContents> before;

            {
                BWProcessor processor;
                auto& m = processor.manager;
                auto& library = m.presetManager;
                presettest::writeUserFile (library, "Keys.bwp", presettest::minimalPreset());

                if (place == Place::userFileName)
                    presettest::writeUserFile (library, text + ".bwp", presettest::minimalPreset());

                library.scanUserPresets();

                // The musician marks every preset the list shows, and loads each.
                auto pack = makePack (place == Place::packName ? text : juce::String ("Mine"));
                if (place == Place::packAuthor)
                    pack->author = text;
                if (place == Place::packDescription)
                    pack->description = text;

                int slot = 0;
                for (const auto& id : library.userIds)
                {
                    library.favouriteIds.insert (id);
                    library.fastSlots[(size_t) slot++] = id;
                    pack->presetIds.insert (id);
                    library.loadPreset (id, 0);
                }

                library.packs.push_back (std::move (pack));
                library.saveContent();
                settle (m);
                before.emplace (library);

                if (place != Place::userFileName)
                {
                    // What is stored, and so what every later start shows.
                    auto& stored = before->packs[0].first;
                    stored = stored.replace (juce::String::charToString (odd), juce::String::charToString (0xfffd));
                }
            }

            BWProcessor restarted;
            auto& library = restarted.manager.presetManager;
            presettest::PopupRecorder popups (restarted.manager);
            EXPECT_TRUE (LibraryContents (library) == *before);
            EXPECT_FALSE (LibraryContents (library).favourites.empty());

            // The next edit finds the file readable: nothing is kept aside, nothing reported.
            library.smartIds.insert ("UKeys");
            library.saveContent();
            settle (restarted.manager);
            EXPECT_TRUE (popups.popups.empty());
            EXPECT_FALSE (library.libraryFile.getSiblingFile ("library.bwx.unreadable").exists());
        }
    }
}

// A song saved while such a preset was picked reopens as it was saved, byte for byte; and a
// current preset named so (from a state restored before this was mended) never makes the
// whole state unreadable.
TEST (LibraryCharacters, StateTakenWithAnOddPresetNameRestoresByteForByte)
{
    for (const auto odd : unstorableCharacters)
    {
        SCOPED_TRACE (codePoint (odd));
        plugintest::ScopedDataHome home;
        const auto name = "ok " + juce::String::charToString (odd);

        BWProcessor saved;
        auto& m = saved.manager;
        auto& library = m.presetManager;
        presettest::writeUserFile (library, name + ".bwp", presettest::minimalPreset (3));
        library.scanUserPresets();
        library.loadPreset ("U" + name, 0);
        m.renderer.syncToHost.set (false, BWWriteFlags::notify);
        m.renderer.bpm.set (133.0, BWWriteFlags::notify);
        const auto chunk = statetest::saveChunk (saved);

        BWProcessor reopened;
        reopened.setStateInformation (chunk.data(), (int) chunk.size());
        EXPECT_EQ (reopened.manager.renderer.bpm.get(), 133.0) << "the state was taken";
        EXPECT_EQ (statetest::saveChunk (reopened), chunk);

        library.restoreCurrentPreset ("U" + name, {});
        ASSERT_EQ (library.currentPresetId, "U" + name);
        const auto oddChunk = statetest::saveChunk (saved);
        BWProcessor third;
        third.setStateInformation (oddChunk.data(), (int) oddChunk.size());
        EXPECT_EQ (third.manager.renderer.bpm.get(), 133.0) << "the state was taken";
    }
}
