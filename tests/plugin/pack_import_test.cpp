/*
 * Tests importing .thpack archives into the preset library. importPack reads the archive on a
 * background job, writes each listed preset into the user folder under a free name, and copies any
 * cover into the image cache; once results are delivered, the library adds and shows a pack and
 * calls onImportFinished. Archives are built from entries with writeZip. BWSafeFiles test hooks
 * fail writes or renames, refuse exclusive renames, force whole-second times, or pause the job at
 * a given preset. These hooks are process-wide, so each test restores them.
 */
#include "plugin/BWPackJobs.h"
#include "plugin/BWSafeFiles.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pack_import_test
{

using namespace packtest;

namespace
{
juce::String packDocument (const juce::String& name, const juce::StringArray& presetNames, const juce::String& extra = {},
                           const juce::String& image = {})
{
    // Builds pack.bwx text the way the exporter lays it out: the pack tag with v="1", the name, a
    // fixed author and description, an optional image, and one P per name in order. extra goes
    // between the XML declaration and the root, and is used for a DOCTYPE. Names are spliced in
    // unescaped, so a name can carry character references such as &#1;.
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + extra + "<" + packTag + " v=\"1\" name=\"" + name
                        + "\" author=\"Ann\" description=\"Shared\"" + (image.isEmpty() ? juce::String() : " image=\"" + image + "\"")
                        + "><Presets>";
    for (const auto& p : presetNames)
        text << "<P name=\"" << p << "\"/>";
    return text + "</Presets></" + packTag + ">";
}

juce::String presetWithTag (int tag)
{
    // The tag number becomes the preset's t0 attribute, which later checks read back to tell which
    // entry or pack a written file came from.
    return presettest::minimalPreset (tag);
}

// Counts the library's import notifications.
struct ImportRecorder : BWListener
{
    explicit ImportRecorder (BWPresetManager& library)
    {
        // finished is atomic because it may be bumped while another thread is running, and added
        // counts packAdded deliveries.
        library.onImportFinished = [this] { ++finished; };
        bind (library.packAdded, [this] { ++added; });
    }

    std::atomic<int> finished { 0 };
    int added = 0;
};

juce::MemoryBlock pngHeaderOnly (std::uint32_t width, std::uint32_t height)
{
    // A header claiming the given size, followed by 64 zero bytes and no real image data, so any
    // size check has to come from the header.
    juce::MemoryOutputStream out;
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    out.write (signature, sizeof (signature));
    out.writeIntBigEndian ((int) width);
    out.writeIntBigEndian ((int) height);
    out.writeRepeatedByte (0, 64);
    return out.getMemoryBlock();
}

// A two-colour GIF of one frame; 35 bytes. Its image data decodes to one pixel.
juce::MemoryBlock gif (int screenWidth, int screenHeight, int frameWidth, int frameHeight)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    // The screen and frame sizes are written as 16-bit values and the other bytes are fixed, so
    // only these four numbers differ between rows. A cast of 40000 to short keeps its 16 bits, so
    // a reader taking them as unsigned still sees 40000.
    out.writeShort ((short) screenWidth);
    out.writeShort ((short) screenHeight);
    const unsigned char table[] = { 0x80, 0, 0, 0, 0, 0, 255, 255, 255 };
    out.write (table, sizeof (table));
    out.writeByte ((char) 0x2c);
    for (const int v : { 0, 0, frameWidth, frameHeight })
        out.writeShort ((short) v);
    const unsigned char rest[] = { 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b };
    out.write (rest, sizeof (rest));
    return out.getMemoryBlock();
}

juce::MemoryBlock smallPng (int width, int height)
{
    // A real, decodable transparent PNG of the given size, kept in memory for use as an archive
    // entry.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace

TEST (PackImport, ImportsPresetsAsANewShownPack)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    ImportRecorder recorder (library);
    presettest::PopupRecorder popups (m);
    // An existing pack, so the imported one is expected at index 1.
    library.packs.push_back (makePack ("Existing"));

    // The i-th "P" is the i-th preset entry whatever order the entries come in; an exported
    // factory preset is skipped.
    const auto archive = writeZip (home.folder.getChildFile ("in.thpack"),
                                   { textEntry ("_presets/p2.bwp", presetWithTag (3)),
                                     textEntry ("_presets/p1.bwp", presetWithTag (2)),
                                     textEntry ("_presets/p0.bwp", presetWithTag (1)),
                                     textEntry ("pack.bwx", packDocument ("Shared", { "First", presettest::factoryName (0), "Third" })) });

    // importPack takes a URL; a local archive is passed as a file URL.
    library.importPack (juce::URL (archive));
    settle (m);

    EXPECT_TRUE (popups.popups.empty());
    ASSERT_EQ (library.packs.size(), 2u);
    const auto& pack = *library.packs[1];
    EXPECT_EQ (pack.name, "Shared");
    EXPECT_EQ (pack.author, "Ann");
    EXPECT_EQ (pack.description, "Shared");
    // First comes from p0 and Third from p2. The factory name in between matches p1, which is not
    // written, so only two ids remain.
    EXPECT_EQ (pack.presetIds, (BWPresetIdSet { "UFirst", "UThird" }));
    // The written file is the entry parsed and serialised again, not the entry's raw bytes.
    EXPECT_EQ (library.userFolder.getChildFile ("First.bwp").loadFileAsString(), juce::parseXML (presetWithTag (1))->toString());
    EXPECT_EQ (juce::parseXML (library.userFolder.getChildFile ("Third.bwp"))->getIntAttribute ("t0"), 3);
    EXPECT_FALSE (library.userFolder.getChildFile (presettest::factoryName (0) + ".bwp").exists());
    EXPECT_EQ (library.userIds.count ("UThird"), 1u) << "rescanned";
    EXPECT_EQ (library.category, 5);
    // The import also moves the view: packIndex points at the new pack.
    EXPECT_EQ (library.packIndex, 1);
    EXPECT_EQ (recorder.added, 1);
    EXPECT_EQ (recorder.finished.load(), 1);
    EXPECT_EQ (library.importProgress.load(), 1.0) << "the progress reaches its end with the last preset";
}


// An import that had to leave presets out says so once, and brings in the rest: a damaged or
// missing entry, or a name the file system refuses (a character FAT or exFAT does not take, a
// name too long for eCryptfs), where the plug-in allows it.
TEST (PackImport, LeavingPresetsOutRaisesTheDamagedPopupOnce)
{
    const struct
    {
        int refusal; // errno with which taking the name "Refused" fails; 0: no such preset
        const char* what;
    } cases[] = { { 0, "damaged and missing entries" },
                  { EINVAL, "a name the file system refuses" },
                  { ENAMETOOLONG, "a name too long for the file system" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        auto& m = processor.manager;
        auto& library = m.presetManager;
        presettest::PopupRecorder popups (m);

        // The rename into Refused.bwp fails with c.refusal, and 0 lets every other rename through.
        BWSafeFiles::setRenameFailureForTests ([&c] (const juce::File& target)
                                               { return target.getFileName() == "Refused.bwp" ? c.refusal : 0; });
        // Destructor-only guard, so the hook is cleared even when an ASSERT ends this iteration
        // early.
        const struct Restore
        {
            ~Restore() { BWSafeFiles::setRenameFailureForTests (nullptr); }
        } restore;

        // There is no p2 entry, so the third name, Missing, has no data, while p3 and p4 still
        // pair with the fourth and fifth names. p1 is either a valid preset that the rename
        // refuses, or truncated XML that cannot parse.
        const auto archive = writeZip (home.folder.getChildFile ("in.thpack"),
                                       { textEntry ("_presets/p0.bwp", presetWithTag (1)),
                                         textEntry ("_presets/p1.bwp", c.refusal != 0 ? presetWithTag (2) : "<" + presetTag + " t0=\"1\"><cut"),
                                         textEntry ("_presets/p3.bwp", presetWithTag (3)),
                                         textEntry ("_presets/p4.bwp", presetWithTag (4)),
                                         textEntry ("pack.bwx", packDocument ("Partial", { "Whole", c.refusal != 0 ? "Refused" : "Damaged",
                                                                                           "Missing", "Also whole", "Last" })) });

        library.importPack (juce::URL (archive));
        settle (m);

        // However many presets are left out, exactly one popup is raised.
        ASSERT_EQ (popups.popups.size(), 1u);
        EXPECT_EQ (popups.popups[0].first, BWPopupType::packImportFailed);
        ASSERT_EQ (library.packs.size(), 1u);
        // The pack is still added, with the three presets that were written.
        EXPECT_EQ (library.packs[0]->presetIds, (BWPresetIdSet { "UAlso whole", "ULast", "UWhole" }));
        EXPECT_FALSE (library.userFolder.getChildFile ("Refused.bwp").exists());
    }
}

TEST (PackImport, TakenNameRaisesPopupFourAndWritesNothing)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    ImportRecorder recorder (library);
    presettest::PopupRecorder popups (m);
    // The clash with the existing pack named Shared is found before any preset is written.
    library.packs.push_back (makePack ("Shared"));

    const auto archive = writeZip (home.folder.getChildFile ("in.thpack"),
                                   { textEntry ("_presets/p0.bwp", presetWithTag (1)),
                                     textEntry ("pack.bwx", packDocument ("Shared", { "First" })) });
    library.importPack (juce::URL (archive));
    settle (m);

    ASSERT_EQ (popups.popups.size(), 1u);
    EXPECT_EQ (popups.popups[0], std::make_pair (BWPopupType::packExists, juce::String ("Shared")));
    EXPECT_FALSE (library.userFolder.getChildFile ("First.bwp").exists());
    EXPECT_EQ (library.packs.size(), 1u);
    // onImportFinished still runs once, but no pack is added.
    EXPECT_EQ (recorder.finished.load(), 1);
    EXPECT_EQ (recorder.added, 0);
}

TEST (PackImport, NameTakenWhileImportingRaisesPopupFourAndListsTheWrittenPresets)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    ImportRecorder recorder (library);
    presettest::PopupRecorder popups (m);

    const auto archive = writeZip (home.folder.getChildFile ("in.thpack"),
                                   { textEntry ("_presets/p0.bwp", presetWithTag (1)),
                                     textEntry ("pack.bwx", packDocument ("Shared", { "First" })) });
    library.importPack (juce::URL (archive));

    // The job has written the presets; its result is not applied yet when the name goes.
    while (library.pool.getNumJobs() > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    library.packs.push_back (makePack ("Shared"));
    settle (m);

    ASSERT_EQ (popups.popups.size(), 1u);
    EXPECT_EQ (popups.popups[0], std::make_pair (BWPopupType::packExists, juce::String ("Shared")));
    EXPECT_EQ (library.packs.size(), 1u);
    EXPECT_EQ (library.userIds.count ("UFirst"), 1u) << "listed without another rescan";
    EXPECT_EQ (recorder.finished.load(), 1);
    EXPECT_EQ (recorder.added, 0);
}

// A preset in the archive whose name the musician already uses (in any letter case or
// spacing the library treats as the same) arrives under the first free numbered name; the
// musician's preset keeps its file, favourite, smart list, fast slot and packs.
TEST (PackImport, ASameNamedUserPresetIsKeptAndTheImportTakesTheNextFreeName)
{
    struct Case
    {
        const char* archiveName;
        bool alsoHaveNumberTwo;
        bool damaged;
        BWPresetIdSet imported; // the new pack's presets
        const char* writtenFile;
        // A file system that refuses both renames that never replace (RENAME_NOREPLACE and
        // hard links), as some shared and network folders do.
        bool noExclusiveRename = false;
    };

    // Soft Keys.bwp, and in some rows Soft Keys 2.bwp, are already taken, so the import appends "
    // 2" or " 3" to the archive's own spelling. SOFT KEYS and Soft  Keys (two spaces) clash with
    // Soft Keys as well. A damaged entry writes nothing, so no pack is added. The last row repeats
    // the " 3" case with exclusive renames refused.
    const Case cases[] = {
        { "Soft Keys", false, false, { "USoft Keys 2" }, "Soft Keys 2.bwp" },
        { "SOFT KEYS", false, false, { "USOFT KEYS 2" }, "SOFT KEYS 2.bwp" },
        { "Soft  Keys", false, false, { "USoft  Keys 2" }, "Soft  Keys 2.bwp" },
        { "Soft Keys", true, false, { "USoft Keys 3" }, "Soft Keys 3.bwp" },
        { "Soft Keys", false, true, {}, nullptr },
        { "Soft Keys", true, false, { "USoft Keys 3" }, "Soft Keys 3.bwp", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.archiveName) + (c.alsoHaveNumberTwo ? ", \" 2\" taken" : "") + (c.damaged ? ", damaged" : "")
                      + (c.noExclusiveRename ? ", no exclusive rename" : ""));
        // Set before the data home and processor; Restore is destroyed after them, so the flag
        // stays on for the whole import.
        BWSafeFiles::setExclusiveRenameRefusedForTests (c.noExclusiveRename);
        const struct Restore
        {
            ~Restore() { BWSafeFiles::setExclusiveRenameRefusedForTests (false); }
        } restore;
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        auto& m = processor.manager;
        auto& library = m.presetManager;

        const auto keys = presettest::writeUserFile (library, "Soft Keys.bwp", presettest::minimalPreset (7));
        if (c.alsoHaveNumberTwo)
            presettest::writeUserFile (library, "Soft Keys 2.bwp", presettest::minimalPreset (6));
        library.scanUserPresets();
        library.favouriteIds = { "USoft Keys" };
        library.smartIds = { "USoft Keys" };
        // The favourite list, the smart list, fast slot 2 and the pack Old all refer to USoft
        // Keys, and each must still point at the musician's preset afterwards.
        library.fastSlots[2] = "USoft Keys";
        library.packs.push_back (makePack ("Old", { "USoft Keys" }));

        const auto archive = writeZip (home.folder.getChildFile ("in.thpack"),
                                       { textEntry ("_presets/p0.bwp", c.damaged ? juce::String ("a damaged entry") : presetWithTag (1)),
                                         textEntry ("pack.bwx", packDocument ("New", { c.archiveName })) });
        library.importPack (juce::URL (archive));
        settle (m);

        ASSERT_EQ (library.packs.size(), c.imported.empty() ? 1u : 2u) << "a pack that lost every preset is not added";
        EXPECT_EQ (keys.loadFileAsString(), presettest::minimalPreset (7));
        EXPECT_EQ (library.favouriteIds, (BWPresetIdSet { "USoft Keys" }));
        EXPECT_EQ (library.smartIds, (BWPresetIdSet { "USoft Keys" }));
        EXPECT_EQ (library.fastSlots[2], "USoft Keys");
        EXPECT_EQ (library.packs[0]->presetIds, (BWPresetIdSet { "USoft Keys" }));
        if (! c.imported.empty())
        {
            EXPECT_EQ (library.packs[1]->presetIds, c.imported);
        }
        EXPECT_EQ (library.userIds.count ("USoft Keys"), 1u);

        if (c.writtenFile != nullptr)
        {
            const auto written = library.userFolder.getChildFile (c.writtenFile);
            ASSERT_TRUE (written.existsAsFile());
            EXPECT_EQ (juce::parseXML (written)->getIntAttribute ("t0"), 1);
            EXPECT_EQ (library.userIds.count (*c.imported.begin()), 1u);
        }

        if (c.alsoHaveNumberTwo)
        {
            EXPECT_EQ (juce::parseXML (library.userFolder.getChildFile ("Soft Keys 2.bwp"))->getIntAttribute ("t0"), 6);
        }

        // Exactly the musician's files plus the one the import wrote, with no temporary file left
        // beside them.
        EXPECT_EQ (library.userFolder.findChildFiles (juce::File::findFiles, false, "*.bwp").size(),
                   1 + (c.alsoHaveNumberTwo ? 1 : 0) + (c.writtenFile != nullptr ? 1 : 0));
    }
}

TEST (PackImport, ExportedPackImportsBackWithItsImage)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    presettest::writeUserFile (library, "Keys.bwp", presettest::minimalPreset (4));
    library.scanUserPresets();
    const auto png = smallPng (30, 20);
    // cover.png is already in the cache and stays there, so the imported cover must take another
    // name.
    library.imageCacheFolder.getChildFile ("cover.png").replaceWithData (png.getData(), png.getSize());
    auto pack = makePack ("Trip", { "UKeys", "F" + presettest::factoryName (1) });
    pack->imageName = "cover";
    library.packs.push_back (std::move (pack));

    const auto archive = home.folder.getChildFile ("Trip.thpack");
    library.exportPack (0, archive, {});
    settle (m);

    library.packs.clear();
    // The pack list is emptied and Keys.bwp deleted, so the import finds Keys free and writes it
    // back under its own name.
    library.userFolder.getChildFile ("Keys.bwp").deleteFile();
    library.importPack (juce::URL (archive));
    settle (m);

    ASSERT_EQ (library.packs.size(), 1u);
    EXPECT_EQ (library.packs[0]->presetIds, (BWPresetIdSet { "UKeys" })) << "the factory preset is not imported";
    EXPECT_EQ (library.packs[0]->imageName, "cover2") << "a numbered sibling beside the existing image";
    // An imported cover keeps its size, 30 wide here, rather than being scaled to 200.
    EXPECT_EQ (library.packs[0]->image.getWidth(), 30);
    EXPECT_TRUE (library.imageCacheFolder.getChildFile ("cover2.png").existsAsFile());
}

// Archives from outside: each row has one defined outcome, and nothing is ever written
// outside the user folder and the image cache.
TEST (PackImportSecurity, HostileArchivesHaveDefinedOutcomes)
{
    const auto valid = presetWithTag (1);
    const auto bigPreset = juce::String::repeatedString ("<a/>", 600 * 1024);
    const auto doctype = juce::String ("<!DOCTYPE x [<!ENTITY e \"boom\">]>\n");
    juce::StringArray manyNames;
    for (int i = 0; i < 5000; ++i)
        manyNames.add ("N" + juce::String (i));

    // claimed overrides the entry's claimedSize. deflated also sets deflate, so a body far larger
    // than the claimed 100 bytes tests the cap while the entry is read.
    const auto claimed = [] (Entry e, std::int64_t size) { e.claimedSize = size; return e; };
    const auto deflated = [] (Entry e, std::int64_t size) { e.deflate = true; e.claimedSize = size; return e; };
    const auto imageEntry = [] (const juce::String& name, const juce::MemoryBlock& data) { return Entry { name, data }; };
    const std::int64_t twoGiB = 0x80000000LL;

    struct Row
    {
        const char* what;
        std::vector<Entry> entries;
        int popup; // -1 none; 2 also when presets the archive lists were left out
        bool packAdded;
        juce::StringArray presetFiles;
        bool image;
    };

    // Names that leave the folder, or contain separators, control or null characters, or are dot
    // names, are dropped while Fine and the pack stay. An image name leaving the cache is ignored.
    // Claimed sizes of 2 GiB, bodies past their cap, entities, 5000 names, every preset damaged, a
    // missing pack.bwx, or another root refuse the whole import with popup 2. Oversized PNG or GIF
    // dimensions leave the pack without a cover. Only the small PNG and the one-pixel GIF reach
    // the cache. No Presets child gives an empty pack with no popup.
    const std::vector<Row> rows {
        { "names leaving the folder",
          { textEntry ("_presets/p0.bwp", valid), textEntry ("_presets/p1.bwp", valid), textEntry ("_presets/p2.bwp", valid),
            textEntry ("_presets/p3.bwp", valid), textEntry ("_presets/p4.bwp", valid), textEntry ("_presets/p5.bwp", valid),
            textEntry ("_presets/p6.bwp", valid), textEntry ("_presets/p7.bwp", valid),
            textEntry ("pack.bwx", packDocument ("A", { "../evil", "a/b", "a\\b", "x&#1;y", ".", "..", "n&#0;ul", "Fine" })) },
          2, true, { "Fine.bwp" }, false },
        { "image name leaving the cache",
          { imageEntry ("../x.png", smallPng (4, 4)), textEntry ("pack.bwx", packDocument ("A", {}, {}, "../x")) },
          -1, true, {}, false },
        { "entries claiming 2 GiB",
          { claimed (textEntry ("_presets/p0.bwp", valid), twoGiB), claimed (imageEntry ("img.png", smallPng (4, 4)), twoGiB),
            textEntry ("pack.bwx", packDocument ("A", { "Big" }, {}, "img")) },
          2, false, {}, false },
        { "every preset damaged beside a usable image",
          { textEntry ("_presets/p0.bwp", "a damaged entry"), textEntry ("_presets/p1.bwp", "<" + presetTag + "><cut"),
            imageEntry ("img.png", smallPng (8, 8)), textEntry ("pack.bwx", packDocument ("A", { "One", "Two" }, {}, "img")) },
          2, false, {}, false },
        { "pack document claiming 2 GiB", { claimed (textEntry ("pack.bwx", packDocument ("A", {})), twoGiB) }, 2, false, {}, false },
        { "entry data running past its cap",
          { deflated (textEntry ("_presets/p0.bwp", "<" + presetTag + ">" + bigPreset + "</" + presetTag + ">"), 100),
            textEntry ("pack.bwx", packDocument ("A", { "Big" })) },
          2, false, {}, false },
        { "pack document running past its cap",
          { deflated (textEntry ("pack.bwx", packDocument ("A", {}) + "<!--" + bigPreset + "-->"), 100) }, 2, false, {}, false },
        { "pack document with entities", { textEntry ("pack.bwx", packDocument ("&e;", {}, doctype)) }, 2, false, {}, false },
        { "preset with entities",
          { textEntry ("_presets/p0.bwp", doctype + "<" + presetTag + " t0=\"&e;\"/>"), textEntry ("pack.bwx", packDocument ("A", { "Ent" })) },
          2, false, {}, false },
        { "image header of 20000 x 20000",
          { imageEntry ("img.png", pngHeaderOnly (20000, 20000)), textEntry ("pack.bwx", packDocument ("A", {}, {}, "img")) },
          -1, true, {}, false },
        { "a usable image", { imageEntry ("img.png", smallPng (8, 8)), textEntry ("pack.bwx", packDocument ("A", {}, {}, "img")) },
          -1, true, {}, true },
        { "a usable GIF", { imageEntry ("img.png", gif (1, 1, 1, 1)), textEntry ("pack.bwx", packDocument ("A", {}, {}, "img")) },
          -1, true, {}, true },
        { "a GIF frame larger than its screen",
          { imageEntry ("img.png", gif (10, 10, 5000, 5000)), textEntry ("pack.bwx", packDocument ("A", {}, {}, "img")) },
          -1, true, {}, false },
        { "a GIF frame of 40000 x 40000",
          { imageEntry ("img.png", gif (10, 10, 40000, 40000)), textEntry ("pack.bwx", packDocument ("A", {}, {}, "img")) },
          -1, true, {}, false },
        { "5000 presets", { textEntry ("_presets/p0.bwp", valid), textEntry ("pack.bwx", packDocument ("A", manyNames)) }, 2, false, {}, false },
        { "no Presets child",
          { textEntry ("pack.bwx", "<" + packTag + " name=\"A\" author=\"Ann\" description=\"D\"/>") }, -1, true, {}, false },
        { "no pack document", { textEntry ("_presets/p0.bwp", valid) }, 2, false, {}, false },
        { "another root", { textEntry ("pack.bwx", "<Other name=\"A\"/>") }, 2, false, {}, false },
    };

    for (const auto& row : rows)
    {
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        auto& m = processor.manager;
        auto& library = m.presetManager;
        // Each row gets a fresh data home and processor, so no row sees another row's files or
        // packs.
        ImportRecorder recorder (library);
        presettest::PopupRecorder popups (m);
        const auto inbox = home.folder.getChildFile ("inbox");
        inbox.createDirectory();

        library.importPack (juce::URL (writeZip (inbox.getChildFile ("in.thpack"), row.entries)));
        settle (m);

        SCOPED_TRACE (row.what);
        if (row.popup < 0)
        {
            EXPECT_TRUE (popups.popups.empty());
        }
        else if (popups.popups.size() != 1u)
            ADD_FAILURE() << popups.popups.size() << " popups";
        else
        {
            EXPECT_EQ ((int) popups.popups[0].first, row.popup);
        }

        EXPECT_EQ (library.packs.size(), row.packAdded ? 1u : 0u);
        // onImportFinished runs once in every row, whether or not the import was refused.
        EXPECT_EQ (recorder.finished.load(), 1);

        auto written = filesBelow (library.userFolder);
        EXPECT_EQ (written.joinIntoString (","), row.presetFiles.joinIntoString (","));
        EXPECT_EQ (filesBelow (library.imageCacheFolder).size(), row.image ? 1 : 0);

        // What the cache holds is a PNG within the limits, whatever the archive held.
        for (const auto& cached : library.imageCacheFolder.findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock data;
            cached.loadFileAsData (data);
            int width = 0, height = 0;
            EXPECT_TRUE (data.getSize() > 8 && std::memcmp (data.getData(), "\x89PNG", 4) == 0) << cached.getFileName();
            EXPECT_TRUE (BWPackFiles::readImageSize (data.getData(), data.getSize(), width, height));
            EXPECT_TRUE (width <= BWPackFiles::maxImageSide && height <= BWPackFiles::maxImageSide);
        }

        if (row.packAdded)
        {
            EXPECT_EQ (library.packs[0]->image.isValid(), row.image);
            EXPECT_EQ (library.packs[0]->imageName.isNotEmpty(), row.image);
        }

        // Nothing anywhere else but the archive and the library file.
        for (const auto& path : filesBelow (home.folder))
            EXPECT_TRUE (path.startsWith ("inbox/") || path.startsWith ("Brindlewick/Tunehive/Presets/User/")
                         || path.startsWith ("Brindlewick/Tunehive/Presets/ImageCache/")
                         || path == "Brindlewick/Tunehive/Presets/library.bwx"
                         || path == "Brindlewick/Tunehive/Presets/library.bwx.lock"
                         || path == "Brindlewick/Tunehive/Presets/User.lock")
                << path;
    }
}

TEST (PackImportSecurity, ArchivesThatCannotBeOpenedRaisePopupTwo)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    ImportRecorder recorder (library);
    presettest::PopupRecorder popups (m);

    const auto notZip = home.folder.getChildFile ("text.thpack");
    notZip.replaceWithText ("just text");
    // A remote URL, a missing file, a plain text file and a folder; each must fail with
    // packImportFailed and still call onImportFinished once.
    const juce::URL urls[] = { juce::URL ("https://example.com/pack.thpack"), juce::URL (home.folder.getChildFile ("missing.thpack")),
                               juce::URL (notZip), juce::URL (home.folder) };

    for (const auto& url : urls)
        library.importPack (url);

    settle (m);
    ASSERT_EQ (popups.popups.size(), 4u);
    for (const auto& popup : popups.popups)
        EXPECT_EQ (popup.first, BWPopupType::packImportFailed);
    EXPECT_TRUE (library.packs.empty());
    EXPECT_EQ (recorder.finished.load(), 4);
}

TEST (PackImport, DestroyingTheModelStopsAnImportAtTheNextPreset)
{
    plugintest::ScopedDataHome home;
    std::vector<Entry> entries;
    juce::StringArray names;
    for (int i = 0; i < 500; ++i)
    {
        entries.push_back (textEntry ("_presets/p" + juce::String (i) + ".bwp", presetWithTag (1)));
        names.add ("Imported " + juce::String (i));
    }
    entries.push_back (textEntry ("pack.bwx", packDocument ("Big", names)));
    const auto archive = writeZip (home.folder.getChildFile ("big.thpack"), entries);

    std::atomic<int> writes { 0 }, finished { 0 };
    // The hook never fails a write. It counts .bwp writes and sleeps 2 ms on each, so 500 presets
    // take long enough for the processor to be destroyed part-way through.
    BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& f)
                                          {
                                              if (f.getFileExtension() == ".bwp")
                                              {
                                                  ++writes;
                                                  juce::Thread::sleep (2);
                                              }
                                              return false;
                                          });
    juce::File libraryFile;
    {
        BWProcessor processor;
        auto& library = processor.manager.presetManager;
        libraryFile = library.libraryFile;
        library.onImportFinished = [&] { ++finished; };
        library.importPack (juce::URL (archive));

        // Once five presets are written, leaving the scope destroys the processor while the import
        // is still running.
        while (writes < 5)
            juce::Thread::sleep (1);
    }
    BWSafeFiles::setWriteFailureForTests (nullptr);

    // Fewer than 500 writes shows the job stopped at a later preset instead of running to the end.
    EXPECT_LT (writes.load(), 500);
    EXPECT_EQ (finished.load(), 0);
    const auto root = juce::parseXML (libraryFile);
    // The library file is either absent or lists no pack, since the stopped import was never
    // applied.
    EXPECT_TRUE (root == nullptr || root->getChildByName ("Packs")->getNumChildElements() == 0);
}

namespace
{
// A pack archive of `count` presets named "Imp 0000"... (or with another prefix; in reverse
// order when asked), each preset's first tag telling which pack it came from, with a cover
// image when asked.
juce::File writeImpPack (const juce::File& file, const juce::String& packName, int count, bool reversed, int tag,
                         bool withImage = false, const juce::String& prefix = "Imp ")
{
    std::vector<Entry> entries;
    juce::StringArray names;

    for (int i = 0; i < count; ++i)
    {
        entries.push_back (textEntry ("_presets/p" + juce::String (i) + ".bwp", presetWithTag (tag)));
        // Names are padded to four digits, giving Imp 0000 to Imp 0199 for 200 presets. In reverse
        // order, p0 holds Imp 0199.
        names.add (prefix + juce::String (reversed ? count - 1 - i : i).paddedLeft ('0', 4));
    }

    if (withImage)
    {
        const auto png = smallPng (8, 8);
        // Adds cover.png as an entry, and the document then names it as "cover".
        entries.push_back ({ "cover.png", png });
    }

    entries.push_back (textEntry ("pack.bwx", packDocument (packName, names, {}, withImage ? "cover" : juce::String())));
    return writeZip (file, entries);
}

// Imports the archive and waits for it, calling atEachPreset (one call at a time) with each
// preset file the import writes, once its contents are complete and before it takes its name.
void importCallingAtEachPreset (BWManager& m, const juce::File& archive, std::function<void (const juce::File&)> atEachPreset)
{
    // The write-failure hook is used only as a callback and never fails a write. It holds
    // atEachPreset by reference, which stays valid because the hook is cleared before this
    // function returns.
    BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& target)
                                          {
                                              if (target.getFileExtension() == ".bwp")
                                                  atEachPreset (target);
                                              return false;
                                          });
    m.presetManager.importPack (juce::URL (archive));
    settle (m);
    BWSafeFiles::setWriteFailureForTests (nullptr);
}

juce::String fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());
    // Sorted case-sensitively and joined with ", ", so a folder's contents can be compared as one
    // string.
    names.sort (false);
    return names.joinIntoString (", ");
}
} // namespace

namespace
{
// The files in the folder that the library takes for one preset (names differing in letter
// case or spacing), each group as "a.bwp = b.bwp"; empty when every file is a preset of its own.
juce::String namesTheLibraryTakesForOne (const juce::File& folder)
{
    // Keyed on U-prefixed ids ordered by PresetIdLess, so spellings the library takes for one id
    // share a bucket. For example, "Imp 0000.bwp" and "imp  0000.bwp" would give "Imp 0000.bwp =
    // imp  0000.bwp".
    std::map<juce::String, juce::StringArray, PresetIdLess> spellings;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.bwp"))
        spellings["U" + f.getFileNameWithoutExtension()].add (f.getFileName());

    juce::StringArray same;
    for (auto& entry : spellings)
        if (entry.second.size() > 1)
        {
            entry.second.sort (false);
            same.add (entry.second.joinIntoString (" = "));
        }
    return same.joinIntoString (", ");
}
} // namespace

// Two packs sharing 200 preset names (the second in reverse order, in the same spelling or in
// one the library takes for the same names) imported at the same time, by one instance or by
// two instances on one data folder, never land on one file nor on two files of one name: all
// 400 presets arrive and stay listed, each pack complete, every member its own file with its
// own pack's preset.
TEST (PackImportRaces, OverlappingImportsOfTheSameNamesKeepEveryPreset)
{
    constexpr int perPack = 200;
    constexpr int rounds = 6;
    ScopedProcessorCount fourThreads (4);

    for (const juce::String backwardSpelling : { "Imp ", "imp ", "IMP  " })
    {
        for (const bool twoInstances : { false, true })
        {
            // Six rounds for the plain spelling and two for each of the others, to give the race
            // several chances to show.
            for (int round = 0; round < (backwardSpelling == "Imp " ? rounds : 2); ++round)
            {
                SCOPED_TRACE ((twoInstances ? "two instances, round " : "one instance, round ") + juce::String (round)
                              + ", the second pack's names begin \"" + backwardSpelling + "\"");
                plugintest::ScopedDataHome home;
                const auto forward = writeImpPack (home.folder.getChildFile ("a.thpack"), "Forward", perPack, false, 1);
                const auto backward = writeImpPack (home.folder.getChildFile ("b.thpack"), "Backward", perPack, true, 2, false,
                                                    backwardSpelling);

                BWProcessor first;
                std::unique_ptr<BWProcessor> second;
                if (twoInstances)
                    second = std::make_unique<BWProcessor>();
                auto& firstLibrary = first.manager.presetManager;
                // With one instance, both imports run through the same library.
                auto& secondLibrary = twoInstances ? second->manager.presetManager : firstLibrary;

                firstLibrary.importPack (juce::URL (forward));
                secondLibrary.importPack (juce::URL (backward));
                settle (first.manager);
                if (twoInstances)
                    settle (second->manager);

                const auto findPack = [] (const BWPresetManager& library, const juce::String& name)
                {
                    for (const auto& pack : library.packs)
                        if (pack->name == name)
                            return pack.get();
                    return static_cast<BWPresetManager::Pack*> (nullptr);
                };
                const auto* forwardPack = findPack (firstLibrary, "Forward");
                const auto* backwardPack = findPack (secondLibrary, "Backward");

                ASSERT_NE (forwardPack, nullptr);
                ASSERT_NE (backwardPack, nullptr);
                EXPECT_EQ (forwardPack->presetIds.size(), (size_t) perPack);
                EXPECT_EQ (backwardPack->presetIds.size(), (size_t) perPack);
                // Two instances share the data home and so one user folder: 400 files must exist
                // in it, with no two files the library takes for one name.
                EXPECT_EQ (firstLibrary.userFolder.findChildFiles (juce::File::findFiles, false, "*.bwp").size(), 2 * perPack);
                EXPECT_EQ (namesTheLibraryTakesForOne (firstLibrary.userFolder), "");

                for (const auto* pack : { forwardPack, backwardPack })
                {
                    // Each file's t0 must match its own pack, 1 for Forward and 2 for Backward, so
                    // no preset was overwritten by the other pack's copy.
                    const int tag = pack == forwardPack ? 1 : 2;
                    for (const auto& id : pack->presetIds)
                    {
                        const auto document = juce::parseXML (firstLibrary.userFolder.getChildFile (id.substring (1) + ".bwp"));
                        ASSERT_NE (document, nullptr) << id;
                        EXPECT_EQ (document->getIntAttribute ("t0"), tag) << id;
                    }
                }

                // Stops at the first failing round, so one race does not repeat its failures
                // across every later round.
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}


// A preset the musician saves at the moment an import writes a name the library takes for the
// same (in the same spelling, in other letter case or spacing) stays theirs and stays listed:
// the import's preset takes the next number instead of replacing or hiding it.
TEST (PackImportRaces, APresetSavedWhileTheImportWritesItsNameIsKept)
{
    for (const auto* saved : { "Imp 0000", "imp 0000", "IMP 0000", "Imp  0000", "imp  0000" })
    {
        SCOPED_TRACE (juce::String ("saved as \"") + saved + "\"");
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        auto& m = processor.manager;
        auto& library = m.presetManager;
        const auto archive = writeImpPack (home.folder.getChildFile ("in.thpack"), "New", 1, false, 1);
        const auto musicians = presettest::minimalPreset (9);
        const auto savedFile = juce::String (saved) + ".bwp";

        // Just before the import puts its finished Imp 0000 file in place, a musician's file with
        // a clashing spelling appears. The import must then fall back to Imp 0000 2.
        importCallingAtEachPreset (m, archive, [&] (const juce::File& target)
                                   {
                                       if (target.getFileName() == "Imp 0000.bwp")
                                           presettest::writeUserFile (library, savedFile, musicians);
                                   });

        EXPECT_EQ (library.userFolder.getChildFile (savedFile).loadFileAsString(), musicians);
        EXPECT_EQ (namesTheLibraryTakesForOne (library.userFolder), "");
        ASSERT_EQ (library.packs.size(), 1u);
        EXPECT_EQ (library.packs[0]->presetIds, (BWPresetIdSet { "UImp 0000 2" }));
        const auto imported = juce::parseXML (library.userFolder.getChildFile ("Imp 0000 2.bwp"));
        ASSERT_NE (imported, nullptr);
        EXPECT_EQ (imported->getIntAttribute ("t0"), 1);
        // Exactly two ids remain: the musician's preset in its own spelling, and the import's
        // numbered one.
        EXPECT_EQ (library.userIds, (BWPresetIdSet { "U" + juce::String (saved), "UImp 0000 2" }));
    }
}

// Without RENAME_NOREPLACE and hard links an import takes a name once it saw it free. It looks
// and renames under the folder's lock, which every save takes: another instance's save of that
// name comes after the rename (and replaces the import's preset, as a save does), never before
// it, where the rename would replace the musician's preset.
TEST (PackImportRaces, WithoutExclusiveRenameASaveCannotSlipBetweenTheLookAndTheRename)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWProcessor another;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    const auto archive = writeImpPack (home.folder.getChildFile ("in.thpack"), "New", 100, false, 1);
    // The folder's lock is a sibling file named after the folder plus ".lock".
    const auto folderLock = library.userFolder.getSiblingFile (library.userFolder.getFileName() + ".lock");
    const auto musicians = presettest::minimalPreset (9);
    bool reached = false, savedBetween = false;

    // The second argument runs before each rename. At Imp 0050 it plays another instance trying to
    // take the folder lock without blocking; getting the lock would mean the import is not holding
    // it between its look and its rename.
    BWSafeFiles::setExclusiveRenameRefusedForTests (true, [&] (const juce::File& target)
                                                    {
                                                        if (target.getFileName() != "Imp 0050.bwp")
                                                            return;

                                                        // Another instance saving now takes the lock first.
                                                        reached = true;
                                                        const int fd = ::open (folderLock.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
                                                        // flock locks belong to the open file description,
                                                        // so a fresh descriptor opened in this same process
                                                        // still conflicts with the import's lock.
                                                        savedBetween = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0;
                                                        if (savedBetween)
                                                            presettest::writeUserFile (library, "Imp 0050.bwp", musicians);
                                                        if (fd >= 0)
                                                            ::close (fd);
                                                    });
    const struct Restore
    {
        ~Restore() { BWSafeFiles::setExclusiveRenameRefusedForTests (false); }
    } restore;
    library.importPack (juce::URL (archive));
    settle (m);

    ASSERT_TRUE (reached);
    EXPECT_FALSE (savedBetween) << "the look and the rename are made under the folder's lock";
    if (! savedBetween)
    {
        // After the import, another instance saves Imp 0050 with t0 9. It lands after the rename
        // and replaces the imported preset, so there are still 100 files.
        EXPECT_TRUE (another.manager.presetManager.savePreset ("UImp 0050", { 9, 0, 0 }));
    }

    const auto kept = juce::parseXML (library.userFolder.getChildFile ("Imp 0050.bwp"));
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getIntAttribute ("t0"), 9) << "the musician's preset is the one kept";
    ASSERT_EQ (library.packs.size(), 1u);
    EXPECT_EQ (library.packs[0]->presetIds.size(), 100u);
    EXPECT_EQ (library.userFolder.findChildFiles (juce::File::findFiles, false, "*.bwp").size(), 100);
}

// The progress shown while an import runs moves with the presets written, not only at the end.
TEST (PackImport, ProgressAdvancesWithThePresets)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    const auto archive = writeImpPack (home.folder.getChildFile ("in.thpack"), "New", 20, false, 1);

    std::vector<double> seen;
    // Progress is read at each preset, just before its file is put in place.
    importCallingAtEachPreset (m, archive, [&] (const juce::File&) { seen.push_back (library.importProgress.load()); });

    ASSERT_EQ (seen.size(), 20u);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT (seen[i], seen[i - 1]) << i;
    // At least 0.2 already at the first preset, strictly rising after that, above 0.9 at the last,
    // and exactly 1.0 once the results are delivered.
    EXPECT_GE (seen.front(), 0.2);
    EXPECT_GT (seen.back(), 0.9);
    EXPECT_EQ (library.importProgress.load(), 1.0);
}

// Closing the plug-in during an import: an import stopped before its pack is recorded takes
// away the presets and the cover it wrote; one whose pack was recorded keeps them. An import
// that fails part-way (the disk fills up) does the same and says so. The musician's own
// presets (one of them named like a preset of the pack) are untouched.
TEST (PackImport, AnImportStoppedBeforeItsPackIsRecordedLeavesNothingBehind)
{
    enum class StopAt
    {
        partWay,       // while it writes presets
        beforeApplied, // every preset written, the pack not yet in the library
        afterApplied,  // the pack recorded
        diskFull       // no write succeeds after the 20th preset
    };

    const struct
    {
        StopAt stop;
        const char* what;
    } cases[] = { { StopAt::partWay, "part-way" }, { StopAt::beforeApplied, "before the pack is added" },
                  { StopAt::afterApplied, "after the pack is added" }, { StopAt::diskFull, "the disk fills up" } };

    constexpr int count = 300;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plugintest::ScopedDataHome home;
        // With a cover, so a stopped import must also take its image out of the cache.
        const auto archive = writeImpPack (home.folder.getChildFile ("in.thpack"), "Big", count, false, 1, true);
        const auto mine = presettest::minimalPreset (5);
        juce::File userFolder, imageCache;
        std::atomic<int> writes { 0 };

        // Part-way: each .bwp write sleeps 1 ms, so the processor can be destroyed while presets
        // are still being written.
        if (c.stop == StopAt::partWay)
            BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& target)
                                                  {
                                                      if (target.getFileExtension() == ".bwp")
                                                      {
                                                          ++writes;
                                                          juce::Thread::sleep (1);
                                                      }
                                                      return false;
                                                  });
        // Every .bwp write after the 20th fails, standing in for a full disk.
        if (c.stop == StopAt::diskFull)
            BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& target)
                                                  { return target.getFileExtension() == ".bwp" && ++writes > 20; });
        {
            BWProcessor processor;
            presettest::PopupRecorder popups (processor.manager);
            auto& library = processor.manager.presetManager;
            userFolder = library.userFolder;
            imageCache = library.imageCacheFolder;
            presettest::writeUserFile (library, "Mine.bwp", mine);
            // The musician's Imp 0003 clashes with a pack name, so the import writes Imp 0003 2
            // and must leave the musician's file untouched.
            presettest::writeUserFile (library, "Imp 0003.bwp", mine);
            library.scanUserPresets();
            library.importPack (juce::URL (archive));

            if (c.stop == StopAt::partWay)
            {
                while (writes < 20)
                    juce::Thread::sleep (1);
            }
            else if (c.stop == StopAt::diskFull)
            {
                settle (processor.manager);
                const std::vector<std::pair<BWPopupType, juce::String>> told { { BWPopupType::packImportFailed, {} } };
                EXPECT_EQ (popups.popups, told);
                EXPECT_TRUE (library.packs.empty());
            }
            else
            {
                // Both remaining cases wait for the job to end without delivering. Only
                // afterApplied then delivers, recording the pack before the processor goes.
                while (library.pool.getNumJobs() > 0)
                    juce::Thread::sleep (1);

                if (c.stop == StopAt::afterApplied)
                    library.deliverJobResults();
            }
        }
        BWSafeFiles::setWriteFailureForTests (nullptr);

        EXPECT_EQ (userFolder.getChildFile ("Mine.bwp").loadFileAsString(), mine);
        EXPECT_EQ (userFolder.getChildFile ("Imp 0003.bwp").loadFileAsString(), mine);

        // A new processor reloads the library from disk, so what survived the close is checked and
        // not the old in-memory state.
        BWProcessor reopened;
        auto& library = reopened.manager.presetManager;

        if (c.stop == StopAt::afterApplied)
        {
            ASSERT_EQ (library.packs.size(), 1u);
            EXPECT_EQ (library.packs[0]->presetIds.size(), (size_t) count);
            EXPECT_EQ (library.packs[0]->presetIds.count ("UImp 0003 2"), 1u);
            // 300 imported presets plus Mine and Imp 0003.
            EXPECT_EQ (userFolder.findChildFiles (juce::File::findFiles, false, "*.bwp").size(), count + 2);
            EXPECT_TRUE (library.packs[0]->image.isValid());
        }
        else
        {
            EXPECT_TRUE (library.packs.empty());
            // Only the musician's two files remain, and the cache is empty.
            EXPECT_EQ (fileNamesIn (userFolder), "Imp 0003.bwp, Mine.bwp");
            EXPECT_EQ (fileNamesIn (imageCache), "");
        }
    }
}

// What the musician does to a preset the import wrote, while the import runs or before its
// pack is recorded, stays when the plug-in then closes: the stopped import removes only files
// that are still the ones it wrote. A delete and a new save may reuse the deleted file's inode;
// on a file system with whole-second times an edit in the second of the write keeps the file's
// time, and one made in place also its size.
TEST (PackImport, AStoppedImportKeepsWhatTheMusicianDidToItsPresets)
{
    enum class Edit
    {
        saveHere,
        saveFromAnotherInstance,
        deleteThenSave,
        editTags,
        editInPlace,            // another program rewrites a few bytes inside the file
        deleteThenSaveSameBytes // deleted, then the same bytes saved again
    };

    const struct
    {
        Edit edit;
        bool partWay; // else once every preset is written, the pack not yet recorded
        const char* what;
        // Times in whole seconds, the edit made within the second of the import's write.
        bool wholeSeconds = false;
    } cases[] = {
        { Edit::saveHere, true, "saved in this instance, part-way" },
        { Edit::saveFromAnotherInstance, true, "saved in another instance, part-way" },
        { Edit::deleteThenSave, true, "deleted, then saved, part-way" },
        { Edit::editTags, true, "tags edited, part-way" },
        { Edit::saveHere, false, "saved in this instance, before the pack is added" },
        { Edit::saveFromAnotherInstance, false, "saved in another instance, before the pack is added" },
        { Edit::deleteThenSave, false, "deleted, then saved, before the pack is added" },
        { Edit::editTags, false, "tags edited, before the pack is added" },
        { Edit::editInPlace, true, "edited in place, whole seconds, part-way", true },
        { Edit::deleteThenSaveSameBytes, true, "deleted, the same bytes saved again, whole seconds, part-way", true },
        { Edit::deleteThenSave, true, "deleted, then saved, whole seconds, part-way", true },
        { Edit::editInPlace, false, "edited in place, whole seconds, before the pack is added", true },
        { Edit::deleteThenSaveSameBytes, false, "deleted, the same bytes saved again, whole seconds, before the pack is added", true },
    };

    // The edited preset is Imp 0100. The pause is at Imp 0101, whose write starts only after Imp
    // 0100 is complete.
    const juce::String id { "UImp 0100" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWSafeFiles::setWholeSecondTimesForTests (c.wholeSeconds);
        const struct Restore
        {
            ~Restore() { BWSafeFiles::setWholeSecondTimesForTests (false); }
        } restore;
        plugintest::ScopedDataHome home;
        const auto archive = writeImpPack (home.folder.getChildFile ("in.thpack"), "Big", 200, false, 1);
        juce::File preset;
        juce::MemoryBlock musicians;

        // Part-way: the import waits before it writes the next preset, until the musician is done.
        std::mutex lock;
        std::condition_variable changed;
        bool reached = false, released = false;
        // Part-way cases block the job before it writes Imp 0101, until release is called.
        BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& target)
                                              {
                                                  if (c.partWay && target.getFileName() == "Imp 0101.bwp")
                                                  {
                                                      std::unique_lock<std::mutex> l (lock);
                                                      reached = true;
                                                      changed.notify_all();
                                                      changed.wait (l, [&] { return released; });
                                                  }
                                                  return false;
                                              });
        const auto release = [&]
        {
            {
                const std::lock_guard<std::mutex> l (lock);
                released = true;
            }
            changed.notify_all();
        };
        {
            BWProcessor processor;
            BWProcessor another;
            // Before the plug-in closes, also when an expectation below ends the case early.
            const struct Release
            {
                // Declared after both processors, so it is destroyed before them and frees a
                // blocked job before either processor goes.
                decltype (release)& f;
                ~Release() { f(); }
            } releaseFirst { release };
            auto& library = processor.manager.presetManager;
            preset = library.userFolder.getChildFile ("Imp 0100.bwp");
            library.importPack (juce::URL (archive));

            if (c.partWay)
            {
                std::unique_lock<std::mutex> l (lock);
                changed.wait (l, [&] { return reached; });
            }
            else
            {
                while (library.pool.getNumJobs() > 0)
                    juce::Thread::sleep (1);
            }

            ASSERT_TRUE (preset.existsAsFile()) << "the import wrote it";
            const BWPresetManager::Tags tags { 4, 5, 6 };
            const auto path = preset.getFullPathName();
            struct stat written {};
            // Records the import's file times, so a whole-second file system can be imitated
            // afterwards.
            ASSERT_EQ (::lstat (path.toRawUTF8(), &written), 0);
            juce::MemoryBlock imported;
            ASSERT_TRUE (preset.loadFileAsData (imported));
            // The time a file system of whole seconds shows after an edit within that second.
            const auto backToTheSecondOfTheWrite = [&]
            {
                // Keeps the access time and sets the modification time back to the second of the
                // import's write, with zero nanoseconds.
                const struct timespec times[2] = { written.st_atim, { written.st_mtim.tv_sec, 0 } };
                ASSERT_EQ (::utimensat (AT_FDCWD, path.toRawUTF8(), times, AT_SYMLINK_NOFOLLOW), 0);
            };

            switch (c.edit)
            {
                case Edit::saveHere:
                    EXPECT_TRUE (library.savePreset (id, tags));
                    break;
                case Edit::saveFromAnotherInstance:
                    EXPECT_TRUE (another.manager.presetManager.savePreset (id, tags));
                    break;
                case Edit::deleteThenSave:
                    EXPECT_TRUE (library.deletePreset (id, false));
                    EXPECT_TRUE (library.savePreset (id, tags));
                    break;
                case Edit::editTags:
                    EXPECT_TRUE (library.writePresetTags (id, tags));
                    break;
                case Edit::editInPlace:
                {
                    // "t0="1"" puts the digit at offset 4 (t, 0, =, quote, then 1), so one byte
                    // changes to 4 and the size stays the same.
                    const auto at = imported.toString().indexOf ("t0=\"1\"");
                    ASSERT_GE (at, 0);
                    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CLOEXEC);
                    ASSERT_GE (fd, 0);
                    EXPECT_EQ (::pwrite (fd, "4", 1, at + 4), 1);
                    ::close (fd);
                    break;
                }
                case Edit::deleteThenSaveSameBytes:
                    EXPECT_TRUE (library.deletePreset (id, false));
                    // Writes the very bytes the import wrote into a new file, so only the file's
                    // identity differs from the import's own file.
                    EXPECT_TRUE (BWSafeFiles::writeFileAtomically (preset, [&] (juce::OutputStream& out)
                                                                   { return out.write (imported.getData(), imported.getSize()); }));
                    break;
            }

            if (c.wholeSeconds)
                backToTheSecondOfTheWrite();

            // A snapshot of the musician's result, to be compared with the file once the
            // processors are gone.
            preset.loadFileAsData (musicians);
            const auto saved = juce::parseXML (preset);
            ASSERT_NE (saved, nullptr);
            if (c.edit == Edit::editInPlace)
            {
                EXPECT_EQ (saved->getIntAttribute ("t0"), 4);
            }
            else if (c.edit != Edit::deleteThenSaveSameBytes)
            {
                EXPECT_EQ (saved->getIntAttribute ("t1"), 5);
            }
        }
        BWSafeFiles::setWriteFailureForTests (nullptr);

        juce::MemoryBlock kept;
        EXPECT_TRUE (preset.loadFileAsData (kept));
        // The file after closing equals the musician's version, byte for byte.
        EXPECT_EQ (kept, musicians);
        // Imp 0099, written before the pause and untouched by the musician, is removed with the
        // rest of the stopped import.
        EXPECT_FALSE (preset.getSiblingFile ("Imp 0099.bwp").exists()) << "the import's own presets go";
    }
}
} // namespace pack_import_test
