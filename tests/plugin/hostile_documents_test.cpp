/*
 * Each test first shows that the undamaged document is taken through its way in, then runs it
 * through every row of damages(). It then checks the refusal as that way in reports it: a null
 * parse, a saved chunk identical to the one taken before, a single failure popup, or flags that
 * stay false. The helpers nest, beforeRootEnd and intoFirstValue place the damage inside the root
 * element or inside the first attribute value after the declaration, so every row damages the body
 * and leaves the declaration alone.
 */
#include "plugin/BWDataFolder.h"
#include "plugin/BWPresetsManager.h"
#include "plugin/BWSafeFiles.h"

#include "StateTestHelpers.h"
#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace hostile_documents_test
{

// Damaged and hostile documents through every door they come in by: a host chunk, a user
// preset, the library file, the rhythmic presets file and a pack. Each damage is applied to a
// document that is read when whole, and each must be refused whole: nothing hangs, nothing
// crashes, nothing changes.

namespace
{
// Opens levels elements and then closes them in reverse, so nest (2) gives "<a><a></a></a>".
// Inside a root, nest (16) makes 17 elements open at once.
std::string nest (int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

std::string beforeRootEnd (std::string document, const std::string& insert)
{
    // The last "</" in these documents is the root's end tag, so the insert lands inside the root.
    // The document must hold at least one end tag.
    return document.insert (document.rfind ("</"), insert);
}

// After the first attribute's opening quote behind the declaration.
std::string intoFirstValue (std::string document, const std::string& insert)
{
    // The search starts after "?>" so the declaration's own version="..." is skipped. The +2 steps
    // past the = and the quote: in <R a="1" the text goes in just before the 1.
    return document.insert (document.find ("=\"", document.find ("?>")) + 2, insert);
}

struct Damage
{
    const char* name;
    std::function<std::string (std::string)> apply;
};

const std::vector<Damage>& damages()
{
    // Each row's name is printed with any failing expectation. "a lost quote" erases the quote
    // that follows the first = after the declaration. "a stray =" inserts after the first closing
    // quote followed by a space, turning a="1" b= into a="1" = b=. "bad UTF-8" inserts a lead byte
    // followed by a byte that is not a continuation byte.
    static const std::vector<Damage> rows {
        { "a processing instruction followed by text", [] (std::string d) { return beforeRootEnd (d, "<?a?>x"); } },
        { "a processing instruction after the declaration", [] (std::string d) { return d.insert (d.find ("?>") + 2, "<?a?>"); } },
        { "17 elements deep", [] (std::string d) { return beforeRootEnd (d, nest (16)); } },
        { "30,000 elements deep", [] (std::string d) { return beforeRootEnd (d, nest (29999)); } },
        { "a lost quote", [] (std::string d) { return d.erase (d.find ("=\"", d.find ("?>")) + 1, 1); } },
        { "a stray =", [] (std::string d) { return d.insert (d.find ("\" ", d.find ("?>")) + 1, " ="); } },
        { "bad UTF-8", [] (std::string d) { return intoFirstValue (d, "\xc3\x28"); } },
        { "an empty character reference", [] (std::string d) { return intoFirstValue (d, "&#x;"); } },
    };
    return rows;
}

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

juce::MemoryBlock bytes (const std::string& text)
{
    return { text.data(), text.size() };
}

// A file of exactly these bytes, its folder made.
void writeBytes (const juce::File& file, const std::string& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
}
} // namespace

TEST (HostileDocuments, TheSafeParseRefusesEveryDamageAndTakesTheWholeDocument)
{
    // The valid document holds named, decimal and hex references, a comment, a single-quoted
    // attribute, text and CDATA. A later refusal therefore comes from the damage and not from one
    // of these features.
    const std::string valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R a=\"1\" b=\"x &amp; &#233; &#x1F3B9;\">"
                              "<!-- c --><c d='3'/>text<![CDATA[<raw>]]></R>\n";
    // Both overloads take the document, the String one and the byte-range one.
    ASSERT_NE (BWSafeFiles::parseXmlSafely (juce::String::fromUTF8 (valid.data(), (int) valid.size()), 1 << 20), nullptr);
    ASSERT_NE (BWSafeFiles::parseXmlSafely (valid.data(), valid.size(), 1 << 20), nullptr);

    // The deepest document taken: sixteen elements open at once.
    const auto deepest = beforeRootEnd (valid, nest (BWSafeFiles::maxNestingDepth - 1));
    // Together with the root, this is exactly maxNestingDepth elements open at once, so the "17
    // elements deep" row is one past it.
    EXPECT_NE (BWSafeFiles::parseXmlSafely (deepest.data(), deepest.size(), 1 << 20), nullptr);

    for (const auto& damage : damages())
    {
        const auto text = damage.apply (valid);
        EXPECT_EQ (BWSafeFiles::parseXmlSafely (text.data(), text.size(), 1 << 20), nullptr) << damage.name;
        // The outer-element parse must refuse as well, even though each damage lies inside or
        // after the root's tag.
        EXPECT_EQ (BWSafeFiles::parseOuterElementSafely (text.data(), text.size(), 1 << 20), nullptr) << damage.name;
    }

    // More that JUCE's parser would read in part, or not as written.
    const char* more[] = {
        "<?xml version=\"1.0\"?><R a=\"1\" a=\"2\"/>",       // a repeated attribute
        "<?xml version=\"1.0\"?><R a=\"1\"b=\"2\"/>",        // no space between attributes
        "<?xml version=\"1.0\"?><R><c></R></c>",             // crossed end tags
        "<?xml version=\"1.0\"?><R/>trailing",               // text after the root
        "<?xml version=\"1.0\"?><R/><R/>",                   // two roots
        "<?xml version=\"1.0\"?><R a=\"&unknown;\"/>",       // an entity no document declares
        "<?xml version=\"1.0\"?><R a=\"&#0;\"/>",            // a reference to NUL
        "<?xml version=\"1.0\"?><R a=\"x\x01\"/>",           // a raw control character
        "<?xml version=\"1.0\"?><R a=\"1\"",                 // cut short in the root's tag
        "<?xml version=\"9\"?><R/>",                         // a declaration that is not one
        " <?xml version=\"1.0\"?><R/>",                      // a declaration not at the start
        "<?xml version=\"1.0\"?><!DOCTYPE R><R/>",           // a document type
    };

    for (const auto* text : more)
        EXPECT_EQ (BWSafeFiles::parseXmlSafely (text, std::strlen (text), 1 << 20), nullptr) << text;
}

TEST (HostileDocuments, AChunkIsRefusedWholeAndLeavesTheStateAsItWas)
{
    plugintest::ScopedDataHome home;
    statetest::ScopedFakeMidi midi;
    BWProcessor processor;
    // padsVisible is flipped to 1 so that taking the valid chunk changes the state. This lets the
    // last check tell a taken chunk from an ignored one.
    const auto valid = utf8 (statetest::chunkText (processor).replace ("padsVisible=\"0\"", "padsVisible=\"1\""));
    const auto before = statetest::saveChunk (processor);

    for (const auto& damage : damages())
    {
        const auto chunk = statetest::frame (damage.apply (valid).data(), damage.apply (valid).size());
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        // Every damaged chunk must leave the state that is saved again byte for byte as it was
        // before.
        EXPECT_EQ (statetest::saveChunk (processor), before) << damage.name;
    }

    const auto chunk = statetest::frame (valid.data(), valid.size());
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (processor.manager.padsVisible.get()) << "the whole document is taken";
}

TEST (HostileDocuments, AUserPresetIsRefusedWithTheLoadPopup)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);
    // padsVisible="1" differs from the start state, so a load that took the file would show.
    const auto valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + utf8 (presetTag)
                       + " padsVisible=\"1\" t0=\"2\" t1=\"0\" t2=\"0\"><Renderer bpm=\"100\"/></" + utf8 (presetTag) + ">";
    const auto before = statetest::saveChunk (processor);

    for (const auto& damage : damages())
    {
        // The same file is overwritten for each row and is loaded below by the id "UHostile".
        writeBytes (library.userFolder.getChildFile ("Hostile.bwp"), damage.apply (valid));
        popups.popups.clear();
        library.loadPreset ("UHostile", 0);
        // Delivers the queued popup now, so the recorder holds it before the checks.
        m.popupSignal.timerCallback();

        ASSERT_EQ (popups.popups.size(), 1u) << damage.name;
        EXPECT_EQ (popups.popups[0].first, BWPopupType::presetLoadFailed) << damage.name;
        // The current preset stays the one the processor started with.
        EXPECT_EQ (library.currentPresetId, "FINIT") << damage.name;
        EXPECT_EQ (statetest::saveChunk (processor), before) << damage.name;
    }

    writeBytes (library.userFolder.getChildFile ("Hostile.bwp"), valid);
    library.loadPreset ("UHostile", 0);
    EXPECT_EQ (library.currentPresetId, "UHostile");
    EXPECT_TRUE (m.padsVisible.get());
}

TEST (HostileDocuments, LibraryAndPresetsFilesAreRefusedWholeAtStart)
{
    const auto library = "<?xml version=\"1.0\"?>\n<" + utf8 (presetLibraryTag) + " fp-0=\"UOther\" fp-1=\"\">"
                         "<Favorite><F>UOther</F></Favorite></" + utf8 (presetLibraryTag) + ">";
    const std::string presets = "<?xml version=\"1.0\"?>\n<Presets><RhythmicPresets>"
                                "<Preset name=\"Mine\" steps_count=\"8\" steps=\"0,4\"/></RhythmicPresets></Presets>";

    // Each start gets its own data home and writes both files before the processor is built, so
    // the processor reads them as it starts.
    const auto start = [] (const std::string& libraryText, const std::string& presetsText, bool& libraryRead, bool& presetsRead)
    {
        plugintest::ScopedDataHome home;
        writeBytes (getApplicationDataFolder().getChildFile ("Presets").getChildFile ("library.bwx"), libraryText);
        writeBytes (getApplicationDataFolder().getChildFile ("presets.xml"), presetsText);
        BWProcessor processor;
        // Fast slot 0 comes from the fp-0 attribute, so it shows whether the library file was
        // taken.
        libraryRead = processor.manager.presetManager.fastSlots[0] == "UOther";
        presetsRead = ! processor.manager.rhythmicPresetsManager.userPresets.get().empty();
    };

    bool libraryRead = false, presetsRead = false;
    start (library, presets, libraryRead, presetsRead);
    ASSERT_TRUE (libraryRead);
    ASSERT_TRUE (presetsRead);

    for (const auto& damage : damages())
    {
        // Both files are damaged in the same start, and each flag is checked on its own.
        start (damage.apply (library), damage.apply (presets), libraryRead, presetsRead);
        EXPECT_FALSE (libraryRead) << damage.name;
        EXPECT_FALSE (presetsRead) << damage.name;
    }
}

TEST (HostileDocuments, APackIsRefusedWholeAndADamagedPresetEntryIsNotImported)
{
    // A pack document that names a single preset, "First", with the given pack name.
    const auto packText = [] (const juce::String& name)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + utf8 (packTag) + " v=\"1\" name=\"" + utf8 (name)
               + "\" author=\"Ann\"><Presets><P name=\"First\"/></Presets></" + utf8 (packTag) + ">";
    };
    const auto presetText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + utf8 (presetTag)
                            + " padsVisible=\"1\" t0=\"2\"><Renderer bpm=\"100\"/></" + utf8 (presetTag) + ">";

    const auto import = [] (const std::string& pack, const std::string& preset, bool& packAdded, bool& presetWritten,
                            std::vector<BWPopupType>& raised)
    {
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        auto& m = processor.manager;
        auto& library = m.presetManager;
        presettest::PopupRecorder popups (m);
        // The archive carries the preset entry next to the pack document.
        const auto archive = packtest::writeZip (home.folder.getChildFile ("in.thpack"),
                                                 { { "_presets/p0.bwp", bytes (preset) }, { "pack.bwx", bytes (pack) } });
        library.importPack (juce::URL (archive));
        // Waits for the import's background work and the popups it raises.
        packtest::settle (m);
        packAdded = ! library.packs.empty();
        // An imported preset entry would be stored in the User folder under the name the pack
        // gives it.
        presetWritten = library.userFolder.getChildFile ("First.bwp").exists();
        // Cleared first, so that each call reports only the popups of its own import.
        raised.clear();
        for (const auto& popup : popups.popups)
            raised.push_back (popup.first);
    };

    bool packAdded = false, presetWritten = false;
    std::vector<BWPopupType> raised;
    import (packText ("Shared"), presetText, packAdded, presetWritten, raised);
    ASSERT_TRUE (packAdded);
    ASSERT_TRUE (presetWritten);

    for (const auto& damage : damages())
    {
        import (damage.apply (packText ("Shared")), presetText, packAdded, presetWritten, raised);
        EXPECT_FALSE (packAdded) << damage.name;
        EXPECT_FALSE (presetWritten) << damage.name;
        // The whole import is refused with exactly one popup.
        EXPECT_EQ (raised, std::vector<BWPopupType> { BWPopupType::packImportFailed }) << damage.name;

        // The pack's only preset left out: nothing of it is stored, and that is told once.
        import (packText ("Shared"), damage.apply (presetText), packAdded, presetWritten, raised);
        // A damaged preset entry keeps the pack out as well, not just the preset.
        EXPECT_FALSE (packAdded) << damage.name;
        EXPECT_FALSE (presetWritten) << damage.name;
        EXPECT_EQ (raised, std::vector<BWPopupType> { BWPopupType::packImportFailed }) << damage.name;
    }
}
} // namespace hostile_documents_test
