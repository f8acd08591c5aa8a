#include "plugin/BWPackJobs.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pack_characters_test
{

using namespace packtest;

// JUCE's XML writer spells every non-ASCII character and every line end as a numeric
// reference, so packs the plug-in exports itself are full of them.

namespace
{
const juce::String fete = juce::String (juce::CharPointer_UTF8 ("F\xc3\xaate"));
const juce::String jose = juce::String (juce::CharPointer_UTF8 ("Jos\xc3\xa9"));
const juce::String described = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x99\xab\nsecond line \xf0\x9f\x8e\xb9"));
const juce::String accentedPreset = juce::String (juce::CharPointer_UTF8 ("Cr\xc3\xa8me"));
} // namespace

TEST (PackCharacters, ExportedNonAsciiPackImportsAgain)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);

    const auto presetText = presettest::minimalPreset (7, 8, 9);
    presettest::writeUserFile (library, accentedPreset + ".bwp", presetText);
    library.scanUserPresets();

    auto pack = makePack (fete, { "U" + accentedPreset });
    pack->author = jose;
    pack->description = described;
    ASSERT_TRUE (library.addPack (std::move (pack)));

    const auto archive = home.folder.getChildFile ("out.thpack");
    library.exportPack (0, archive, {});
    settle (m);
    ASSERT_TRUE (archive.existsAsFile());

    // Forget the pack and its preset, then bring both back from the archive.
    library.packs.clear();
    library.packIndex = -1;
    ASSERT_TRUE (library.userFolder.getChildFile (accentedPreset + ".bwp").deleteFile());
    library.scanUserPresets();

    std::atomic<int> finished { 0 };
    library.onImportFinished = [&] { ++finished; };
    library.importPack (juce::URL (archive));
    settle (m);

    EXPECT_TRUE (popups.popups.empty());
    EXPECT_EQ (finished.load(), 1);
    ASSERT_EQ (library.packs.size(), 1u);
    EXPECT_EQ (library.packs[0]->name, fete);
    EXPECT_EQ (library.packs[0]->author, jose);
    EXPECT_EQ (library.packs[0]->description, described);
    EXPECT_EQ (library.packs[0]->presetIds, (BWPresetIdSet { "U" + accentedPreset }));
    EXPECT_TRUE (library.userFolder.getChildFile (accentedPreset + ".bwp").existsAsFile());
}

TEST (PackCharacters, ThousandsOfReferencesDecodeAndNulStaysRefused)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);

    // 1,000 references of every spelling in the description, and preset names that only a
    // reference to NUL would have turned into other names.
    juce::String references, expected;
    for (int i = 0; i < 250; ++i)
    {
        references << "&#233;&#x1F3B9;&#10;&#x41;";
        expected << juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xf0\x9f\x8e\xb9\nA"));
    }

    const juce::String document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + packTag + " v=\"1\" name=\"P&#233;\" author=\"&#74;\""
                                  " description=\"" + references + "\"><Presets><P name=\"a&#0;b\"/><P name=\"c&#x000;\"/>"
                                  "<P name=\"Gr&#252;n&#00010;\"/><P name=\"Ok&#228;y\"/></Presets></" + packTag + ">";
    const auto archive = writeZip (home.folder.getChildFile ("in.thpack"),
                                   { textEntry ("_presets/p0.bwp", presettest::minimalPreset (1)),
                                     textEntry ("_presets/p1.bwp", presettest::minimalPreset (2)),
                                     textEntry ("_presets/p2.bwp", presettest::minimalPreset (3)),
                                     textEntry ("_presets/p3.bwp", presettest::minimalPreset (4)),
                                     textEntry ("pack.bwx", document) });

    library.importPack (juce::URL (archive));
    settle (m);

    // The two names that only a reference to NUL made are refused: presets left out, told once.
    ASSERT_EQ (popups.popups.size(), 1u);
    EXPECT_EQ (popups.popups[0].first, BWPopupType::packImportFailed);
    ASSERT_EQ (library.packs.size(), 1u);
    const auto& pack = *library.packs[0];
    EXPECT_EQ (pack.name, juce::String (juce::CharPointer_UTF8 ("P\xc3\xa9")));
    EXPECT_EQ (pack.author, "J");
    // All of them decoded; kept as far as the pack header would take a description.
    EXPECT_EQ (pack.description, expected.substring (0, BWPresetManager::Pack::maxDescriptionLength));
    // "a&#0;b" and "c&#x000;" must not become "a" and "c"; a name with a line end is refused.
    EXPECT_EQ (pack.presetIds, (BWPresetIdSet { "U" + juce::String (juce::CharPointer_UTF8 ("Ok\xc3\xa4y")) }));
    EXPECT_FALSE (library.userFolder.getChildFile ("a.bwp").exists());
    EXPECT_FALSE (library.userFolder.getChildFile ("c.bwp").exists());
}

TEST (PackCharacters, ImportAskedToStopEndsWithoutAddingThePack)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    std::atomic<int> finished { 0 };
    library.onImportFinished = [&] { ++finished; };

    // What closing the plug-in does to a running import: the job is told to stop and must
    // end at once, whatever characters the archive holds.
    const auto archive = writeZip (home.folder.getChildFile ("in.thpack"),
                                   { textEntry ("_presets/p0.bwp", presettest::minimalPreset (1)),
                                     textEntry ("pack.bwx", "<" + packTag + " name=\"F&#234;te\"><Presets><P name=\"&#201;t&#233;\"/></Presets></"
                                                                + packTag + ">") });
    ImportPackJob job (library, juce::URL (archive), {});
    job.signalJobShouldExit();
    // On a thread of its own, as the pool runs it: the job marks its thread as deferring.
    auto status = juce::ThreadPoolJob::jobNeedsRunningAgain;
    std::thread pool ([&] { status = job.runJob(); });
    pool.join();
    EXPECT_EQ (status, juce::ThreadPoolJob::jobHasFinished);
    settle (m);

    EXPECT_TRUE (library.packs.empty());
    EXPECT_EQ (finished.load(), 0);
    EXPECT_FALSE (library.userFolder.getChildFile (juce::String (juce::CharPointer_UTF8 ("\xc3\x89t\xc3\xa9.bwp"))).exists());
}
} // namespace pack_characters_test
