/*
 * Exercises exporting a preset pack to a .thpack archive. Each test builds a library in a scoped
 * data home, calls exportPack, lets the background job finish with settle, and then reads the
 * archive back with readZip and parses its pack document. The first test checks the entry order,
 * that every entry is stored uncompressed with a matching CRC, the document's attributes and its
 * preset list. It also runs python3's zipfile module and unzip -t over the archive. The other
 * tests cover a missing cover file, failures that must raise the export popup and keep the
 * previous file, and two same-named packs exported together.
 */
#include "plugin/BWSafeFiles.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <atomic>

namespace pack_export_test
{

using namespace packtest;

namespace
{
// Writes an orange PNG of the given size and returns the file so it can be passed inline. Only the
// fact that the cache holds a decodable image matters; the export then stores it as the archive's
// first entry.
juce::File writePng (const juce::File& file, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// The write-failure hook is process-wide, so its destructor clears it. Later tests then get real
// writes even when an ASSERT returns from this one early.
struct SeamReset
{
    ~SeamReset() { BWSafeFiles::setWriteFailureForTests (nullptr); }
};

// The script gets the archive path as sys.argv[1]. The function returns the trimmed process
// output. A failed start returns a marker string, so the later comparison fails with a readable
// message. The 30-second wait bounds a stuck interpreter.
juce::String runPython (const juce::String& script, const juce::File& archive)
{
    juce::ChildProcess python;
    if (! python.start (juce::StringArray { "/usr/bin/python3", "-c", script, archive.getFullPathName() }))
        return "cannot start python3";
    auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (30000);
    return output.trim();
}
} // namespace

TEST (PackExport, ArchiveHoldsImagePresetsThenPackDocumentAllStored)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    // Three user files are written, and one of them is not a preset. Only Keys and Bass are
    // expected in the archive, so UBroken and UGone (never on disk) must be left out without
    // failing the whole export.
    const auto keys = presettest::writeUserFile (library, "Keys.bwp", presettest::minimalPreset (3, 4, 5));
    presettest::writeUserFile (library, "Bass.bwp", presettest::minimalPreset (1));
    presettest::writeUserFile (library, "Broken.bwp", "<NotAPreset/>");
    library.scanUserPresets();
    writePng (library.imageCacheFolder.getChildFile ("cover.png"), 20, 10);

    const auto factory = presettest::factoryName (0);
    // Ids are a one-letter kind prefix plus a name, as the checks further down show by stripping
    // one character: "U" for user presets, "F" for factory ones.
    auto pack = makePack ("Mine", { "UKeys", "UBass", "UBroken", "UGone", "F" + factory });
    pack->imageName = "cover";
    ASSERT_TRUE (library.addPack (std::move (pack)));

    const auto destination = home.folder.getChildFile ("out/Mine.thpack");
    destination.getParentDirectory().createDirectory();
    // Atomic so the count can be read here without a data race, whichever thread runs the
    // callback.
    std::atomic<int> finished { 0 };
    library.exportPack (0, destination, [&] { ++finished; });
    // settle is relied on to finish the export job and deliver its callback before the archive is
    // read.
    settle (m);

    EXPECT_EQ (finished.load(), 1);
    const auto entries = readZip (destination);
    // Five entries: the image, the three presets that could be read, and pack.bwx last.
    ASSERT_EQ (entries.size(), 5u);
    const juce::String names[] = { "cover.png", "_presets/p0.bwp", "_presets/p1.bwp", "_presets/p2.bwp", "pack.bwx" };

    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].name, names[i]);
        // ZIP method 0 is "stored", so the compressed and uncompressed sizes must be equal. The
        // CRC is still checked on every entry.
        EXPECT_EQ (entries[i].method, 0) << names[i];
        EXPECT_TRUE (entries[i].crcMatches) << names[i];
        EXPECT_EQ (entries[i].compressed, entries[i].uncompressed);
    }

    // Export order is the pack's order: the factory preset ("F...") before the user ones.
    EXPECT_EQ (textOf (entries[1].data), presettest::factoryText (0));
    // Presets are copied byte for byte: entry 2 equals the text written for Bass and entry 3
    // equals Keys' file.
    EXPECT_EQ (textOf (entries[2].data), presettest::minimalPreset (1));
    EXPECT_EQ (textOf (entries[3].data), keys.loadFileAsString());

    const auto document = juce::parseXML (textOf (entries[4].data));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), packTag);
    // Attributes are checked by index, so both their order and the absence of any extra attribute
    // are part of the format.
    const char* attributes[] = { "v", "name", "author", "description", "image" };
    ASSERT_EQ (document->getNumAttributes(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (document->getAttributeName (i), attributes[i]);
    EXPECT_EQ (document->getStringAttribute ("v"), "1");
    EXPECT_EQ (document->getStringAttribute ("image"), "cover");

    const auto* presets = document->getChildByName ("Presets");
    ASSERT_NE (presets, nullptr);
    // Only the three exported presets are listed, in the same order as the p0 to p2 entries, with
    // the id prefix stripped from each name.
    ASSERT_EQ (presets->getNumChildElements(), 3);
    EXPECT_EQ (presets->getChildElement (0)->getStringAttribute ("name"), factory);
    EXPECT_EQ (presets->getChildElement (1)->getStringAttribute ("name"), "Bass");
    EXPECT_EQ (presets->getChildElement (2)->getStringAttribute ("name"), "Keys");

    // Two readers that share no code with the writer.
    const auto verdict = runPython (
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(','.join(i.filename for i in z.infolist()), all(i.compress_type == 0 for i in z.infolist()), z.testzip())\n",
        destination);
    // The script prints the entry names, whether every compress_type is 0, and testzip()'s result,
    // which is None when every CRC matches.
    EXPECT_EQ (verdict, "cover.png,_presets/p0.bwp,_presets/p1.bwp,_presets/p2.bwp,pack.bwx True None");

    juce::ChildProcess unzip;
    ASSERT_TRUE (unzip.start (juce::StringArray { "unzip", "-t", destination.getFullPathName() }));
    const auto unzipOutput = unzip.readAllProcessOutput();
    unzip.waitForProcessToFinish (30000);
    // unzip -t exits with 0 only when it finds no error, and its output is attached to the failure
    // message.
    EXPECT_EQ (unzip.getExitCode(), 0u) << unzipOutput;
}

TEST (PackExport, WithoutImageFileTheDocumentNamesNoImage)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    auto pack = makePack ("Plain", { "FINIT" });
    pack->imageName = "missing";
    // Pushed straight onto packs, bypassing addPack. FINIT is a factory id, so no user file is
    // needed.
    library.packs.push_back (std::move (pack));

    const auto destination = home.folder.getChildFile ("Plain.thpack");
    library.exportPack (0, destination, {});
    settle (m);

    const auto entries = readZip (destination);
    // With no cover file in the cache, the archive holds only the preset and the document. The
    // document then drops the image attribute instead of naming a file the archive lacks.
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].name, "_presets/p0.bwp");
    const auto document = juce::parseXML (textOf (entries[1].data));
    ASSERT_NE (document, nullptr);
    EXPECT_FALSE (document->hasAttribute ("image"));
}

TEST (PackExport, FailuresRaiseTheExportPopupAndKeepThePreviousFile)
{
    plugintest::ScopedDataHome home;
    // Declared before the processor, so the hook is cleared only after the processor and its jobs
    // are destroyed.
    SeamReset reset;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);
    library.packs.push_back (makePack ("Mix", { "FINIT" }));

    // A folder at the destination: refused before any job runs.
    const auto folder = home.folder.getChildFile ("Taken.thpack");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    std::atomic<int> finished { 0 };
    library.exportPack (0, folder, [&] { ++finished; });
    settle (m);
    // A folder at the destination is refused with the same popup type. The callback never runs in
    // this case, unlike the failed write below.
    ASSERT_EQ (popups.popups.size(), 1u);
    EXPECT_EQ (popups.popups[0].first, BWPopupType::packExportFailed);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (finished.load(), 0);

    // A write that fails: the previous archive stays, nothing partial is left, and the
    // callback comes once the stream is closed and the temporary file gone.
    const auto destination = home.folder.getChildFile ("out/Mix.thpack");
    destination.getParentDirectory().createDirectory();
    ASSERT_TRUE (destination.replaceWithText ("previous archive"));
    // Makes every write whose target is the destination fail; writes to other files go through.
    BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& f) { return f == destination; });
    // Starts at -1 so that a callback that never ran can be told apart from zero leftovers.
    std::atomic<int> leftovers { -1 };
    library.exportPack (0, destination, [&]
                        {
                            ++finished;
                            // Counts the files in out/ minus the previous archive. 0 means no
                            // temporary or partial file remains by the time the callback runs.
                            leftovers = destination.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles) - 1;
                        });
    settle (m);

    ASSERT_EQ (popups.popups.size(), 2u);
    EXPECT_EQ (popups.popups[1].first, BWPopupType::packExportFailed);
    EXPECT_EQ (finished.load(), 1);
    EXPECT_EQ (leftovers.load(), 0);
    EXPECT_EQ (destination.loadFileAsString(), "previous archive");
}

TEST (PackExport, SameNamedPacksExportedAtOnceGetTheirOwnDocuments)
{
    plugintest::ScopedDataHome home;
    ScopedProcessorCount four (4);
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    for (int i = 0; i < 40; ++i)
        presettest::writeUserFile (library, "P" + juce::String (i) + ".bwp", presettest::minimalPreset());
    library.scanUserPresets();

    BWPresetIdSet first, second;
    // Even ids go to the first pack and odd ids to the second. That is 20 each, so each archive
    // holds 20 presets plus the document: 21 entries.
    for (int i = 0; i < 40; ++i)
        (i % 2 == 0 ? first : second).insert ("UP" + juce::String (i));

    library.packs.push_back (makePack ("Mix", first));
    // Both packs are named Mix, so each export must build its document from its own pack and not
    // look the pack up by name.
    library.packs.push_back (makePack ("Mix", second));

    const auto a = home.folder.getChildFile ("a.thpack"), b = home.folder.getChildFile ("b.thpack");
    library.exportPack (0, a, {});
    library.exportPack (1, b, {});
    settle (m);

    for (const auto& [file, ids] : { std::pair { a, first }, std::pair { b, second } })
    {
        const auto entries = readZip (file);
        ASSERT_EQ (entries.size(), 21u);
        const auto document = juce::parseXML (textOf (entries.back().data));
        ASSERT_NE (document, nullptr);
        const auto* presets = document->getChildByName ("Presets");
        ASSERT_NE (presets, nullptr);
        int i = 0;
        // The document must follow the set's own iteration order, with the U prefix stripped from
        // each id.
        for (const auto& id : ids)
            EXPECT_EQ (presets->getChildElement (i++)->getStringAttribute ("name"), id.substring (1));
    }
}
} // namespace pack_export_test
