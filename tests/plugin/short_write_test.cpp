/*
 * Checks that a write cut short by a full disk never replaces a stored file with a truncated one,
 * and that the write reports failure. ShortWrites installs a per-file byte budget in BWSafeFiles
 * for as long as it lives, and each test writes through it. The first test cuts single atomic
 * writes of four shapes at several points. The second fills the disk under the plug-in's own
 * saves, exports, imports and image copies, then checks that the stored files and the reported
 * popups are right. The third cuts one file of a three-file batch, or drops the batch before its
 * commit.
 */
#include "plugin/BWPackJobs.h"
#include "plugin/BWSafeFiles.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <atomic>

namespace short_write_test
{

using namespace packtest;

// A disk or quota that fills part-way through a write gives a short count, not an error. No
// write may then replace a stored file with a truncated one or report success.

namespace
{
// Scoped byte budget: every BWSafeFiles write made while an instance lives is capped at what the
// function returns for the target file.
struct ShortWrites
{
    // A negative budget, as the batch test returns for its other files, leaves those writes whole;
    // the batch test's expectations rely on this.
    explicit ShortWrites (std::function<juce::int64 (const juce::File&)> budget)
    {
        BWSafeFiles::setShortWritesForTests (std::move (budget));
    }
    // Clears the hook so that later writes, and later tests, are no longer cut.
    ~ShortWrites() { BWSafeFiles::setShortWritesForTests (nullptr); }
};

// A missing or unreadable file gives an empty block, so a comparison with stored bytes fails
// instead of throwing.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Creates the parent folder first, because a fresh data home has no "store" folder yet; returns
// the file so a caller can read it back at once.
juce::File writeBytes (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}
} // namespace

TEST (ShortWrite, EveryCutFailsAndLeavesTheOldFileWhole)
{
    plugintest::ScopedDataHome home;
    const auto folder = home.folder.getChildFile ("store");
    const auto target = writeBytes (folder.getChildFile ("target.dat"), "the old, complete file");
    const auto old = bytesOf (target);

    // 4000 children make the serialised document span several stream buffers, so a cut can fall
    // between two flushes rather than within the first.
    juce::XmlElement large ("Big");
    for (int i = 0; i < 4000; ++i)
        large.createNewChildElement ("Item")->setAttribute ("value", juce::String (i) + " of a document larger than one buffer");

    // A label for the failure messages and a writer that produces one kind of output.
    struct Shape
    {
        const char* what;
        BWSafeFiles::Writer writer;
    };
    const Shape shapes[] = {
        { "small document", [] (juce::OutputStream& out) { juce::XmlElement ("Small").writeTo (out); return true; } },
        { "document of several buffers", [&] (juce::OutputStream& out) { large.writeTo (out); return true; } },
        { "one large block", [] (juce::OutputStream& out)
          {
              // 200000 bytes go out in a single write call, so the cut falls inside one large
              // write.
              juce::MemoryBlock block (200000);
              block.fillWith (7);
              return out.write (block.getData(), block.getSize());
          } },
        { "archive", [] (juce::OutputStream& out)
          {
              juce::ZipFile::Builder builder;
              // The zip builder writes its headers, data and central directory itself; a cut
              // anywhere in them must still fail the whole write.
              builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (50000, true), true), 0, "a.bin", juce::Time (2020, 0, 1, 0, 0));
              return builder.writeToStream (out, nullptr);
          } },
    };

    for (const auto& shape : shapes)
    {
        // The uncut output is measured in memory, with no hook installed, to choose the cut
        // points.
        juce::MemoryOutputStream whole;
        ASSERT_TRUE (shape.writer (whole));
        const auto size = (juce::int64) whole.getDataSize();

        // Each budget is below the full size. For a 1000-byte output the cuts are 0, 1, 500 and
        // 999, and each must fail.
        for (const juce::int64 budget : { (juce::int64) 0, (juce::int64) 1, size / 2, size - 1 })
        {
            {
                // Inner scope, so the hook is gone before the stored file is read back.
                ShortWrites full ([budget] (const juce::File&) { return budget; });
                EXPECT_FALSE (BWSafeFiles::writeFileAtomically (target, shape.writer)) << shape.what << " cut at " << budget;
            }
            EXPECT_EQ (bytesOf (target), old) << shape.what << " cut at " << budget;
            // Exactly one entry remains: the target itself, with no partial copy beside it.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1)
                << shape.what;
            // Names starting with a dot would be hidden temporary files; none may survive a failed
            // write.
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "temporary file left";
        }

        // Exactly enough room: the write lands whole.
        {
            // A budget equal to the full size is the boundary: one byte fewer fails, this
            // succeeds.
            ShortWrites room ([size] (const juce::File&) { return size; });
            EXPECT_TRUE (BWSafeFiles::writeFileAtomically (target, shape.writer)) << shape.what;
        }
        EXPECT_EQ (bytesOf (target), whole.getMemoryBlock()) << shape.what;
        // Restores the old text, so the next shape's checks compare against the same stored bytes.
        writeBytes (target, "the old, complete file");
    }
}

TEST (ShortWrite, PluginWritesOnAFullDiskKeepEveryStoredFileAndSaySo)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);

    // What is stored before the disk fills up.
    const auto preset = presettest::writeUserFile (library, "Keep.bwp", presettest::minimalPreset (1));
    library.scanUserPresets();
    library.packs.push_back (makePack ("Mine", { "UKeep" }));
    library.saveContent();
    settle (m);
    const auto cover = home.folder.getChildFile ("cover.png");
    {
        juce::Image image (juce::Image::RGB, 30, 30, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        cover.replaceWithData (out.getData(), out.getDataSize());
    }
    const auto archive = home.folder.getChildFile ("Mine.thpack");
    library.exportPack (0, archive, {});
    settle (m);
    auto& rhythmic = m.rhythmicPresetsManager;
    writeBytes (rhythmic.presetsFile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhythmicPresets/>\n");

    const juce::File stored[] = { preset, library.libraryFile, archive, rhythmic.presetsFile };
    std::vector<juce::MemoryBlock> before;
    for (const auto& file : stored)
    {
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        before.push_back (bytesOf (file));
    }

    // Installed only after setup, so every file above was stored in full. 20 bytes is less than
    // any of these writes needs.
    ShortWrites full ([] (const juce::File&) { return (juce::int64) 20; });

    // A preset save, a library edit, a pack export, a new pack image, an import over the
    // stored preset and a rhythmic-preset save.
    EXPECT_FALSE (library.savePreset ("UKeep", {}));
    library.favouriteIds.insert ("UKeep");
    library.saveContent();
    library.exportPack (0, archive, {});
    library.setPackImage (0, cover, {}, library.packs[0].get());
    settle (m);
    const auto incoming = writeZip (home.folder.getChildFile ("in.thpack"),
                                    { textEntry ("_presets/p0.bwp", presettest::minimalPreset (9, 9, 9)),
                                      textEntry ("pack.bwx", "<" + packTag + " name=\"Other\"><Presets><P name=\"Keep\"/></Presets></" + packTag + ">") });
    library.importPack (juce::URL (incoming));
    settle (m);
    auto presets = rhythmic.copyUserPresets();
    presets.push_back (rhythmic.getPreset (0));
    rhythmic.storeUserPresets (presets);
    rhythmic.save();

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (bytesOf (stored[i]), before[i]) << stored[i].getFileName();

    // Reported where these writes report a failure: the export, the image; the imported
    // pack does not claim the preset it could not store.
    std::vector<BWPopupType> kinds;
    for (const auto& popup : popups.popups)
        kinds.push_back (popup.first);
    EXPECT_NE (std::find (kinds.begin(), kinds.end(), BWPopupType::packExportFailed), kinds.end());
    EXPECT_NE (std::find (kinds.begin(), kinds.end(), BWPopupType::imageLoadFailed), kinds.end());
    // The failed image copy leaves the pack without an image name.
    EXPECT_EQ (library.packs[0]->imageName, "");
    for (const auto& pack : library.packs)
    {
        if (pack->name == "Other")
        {
            EXPECT_TRUE (pack->presetIds.empty());
        }
    }
    // No partial cover is left in the image cache.
    EXPECT_TRUE (library.imageCacheFolder.findChildFiles (juce::File::findFiles, false, "*").isEmpty());
}

// Many new files made durable together: whichever way one of them fails, and also when the
// batch is dropped before its commit as by a crash, every real name holds its old file or the
// whole new one, and no temporary file is left.
TEST (ShortWrite, ABatchStoresEachFileWholeOrNotAtAll)
{
    enum class Failure
    {
        diskFullPartWay,
        refusedBeforeRename,
        renameRefused,
        droppedBeforeCommit
    };
    // middleAdded is what add should return for the middle file; committed is what commit should
    // return.
    struct Case
    {
        const char* what;
        Failure failure;
        bool middleAdded, committed;
    };
    const Case cases[] = {
        { "disk full part-way", Failure::diskFullPartWay, false, true },
        { "refused before the rename", Failure::refusedBeforeRename, false, true },
        { "rename refused", Failure::renameRefused, true, false },
        { "dropped before the commit", Failure::droppedBeforeCommit, true, false },
    };

    juce::XmlElement large ("Big");
    for (int i = 0; i < 4000; ++i)
        large.createNewChildElement ("Item")->setAttribute ("value", juce::String (i) + " of a document larger than one buffer");
    const BWSafeFiles::Writer writeLarge = [&large] (juce::OutputStream& out) { large.writeTo (out); return true; };
    juce::MemoryOutputStream whole;
    writeLarge (whole);
    const auto size = (juce::int64) whole.getDataSize();

    for (const auto& c : cases)
    {
        plugintest::ScopedDataHome home;
        const auto folder = home.folder.getChildFile ("store");
        const juce::File files[] = { folder.getChildFile ("a.dat"), folder.getChildFile ("b.dat"), folder.getChildFile ("c.dat") };
        const auto& middle = files[1];
        const auto old = bytesOf (writeBytes (middle, "the old, complete file"));

        // Only the middle file is cut, to half its size; a and c are written whole.
        ShortWrites full ([&] (const juce::File& f) { return c.failure == Failure::diskFullPartWay && f == middle ? size / 2 : -1; });
        // Refuses only the middle file, and only in the refusedBeforeRename case.
        BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& f) { return c.failure == Failure::refusedBeforeRename && f == middle; });
        {
            // Scoped so that its destructor runs; in the dropped case that destructor is the only
            // end the batch gets.
            BWSafeFiles::FileBatch batch (folder);

            for (const auto& file : files)
                EXPECT_EQ (batch.add (file, writeLarge), file != middle || c.middleAdded) << c.what << ": " << file.getFileName();

            // Until the commit every target is as it was.
            EXPECT_FALSE (files[0].exists()) << c.what;
            EXPECT_EQ (bytesOf (middle), old) << c.what;

            // A directory now stands at the middle's name, so renaming the new file onto it fails
            // at commit.
            if (c.failure == Failure::renameRefused)
            {
                middle.deleteFile();
                middle.createDirectory();
            }

            // Skipping the commit leaves the batch uncommitted when it is destroyed, as after a
            // crash.
            if (c.failure != Failure::droppedBeforeCommit)
            {
                EXPECT_EQ (batch.commit(), c.committed) << c.what;
            }
        }
        // Cleared only after the batch is gone, in case its destructor or commit consults the
        // hook.
        BWSafeFiles::setWriteFailureForTests (nullptr);

        // Even where the commit reports failure (rename refused), a and c hold the whole new file;
        // only a dropped batch leaves them absent.
        for (const auto& file : { files[0], files[2] })
            if (c.failure == Failure::droppedBeforeCommit)
                EXPECT_FALSE (file.exists()) << c.what << ": " << file.getFileName();
            else
                EXPECT_EQ (bytesOf (file), whole.getMemoryBlock()) << c.what << ": " << file.getFileName();

        if (c.failure == Failure::renameRefused)
            EXPECT_TRUE (middle.isDirectory()) << c.what;
        else
            EXPECT_EQ (bytesOf (middle), old) << c.what;

        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << c.what << ": temporary file left";
    }
}
} // namespace short_write_test
