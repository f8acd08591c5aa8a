#include "plugin/BWSafeFiles.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace packtest;

// FIFOs where the plug-in expects its files. Opening one for reading blocks until something
// writes into it, so each must be skipped without being opened.

namespace
{
void makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << file.getFullPathName();
}
} // namespace

TEST (SpecialFiles, FifosInTheDataFolderAreSkipped)
{
    plugintest::ScopedDataHome home;
    juce::File libraryFile, presetsFile, userFolder, cache;
    {
        BWProcessor first;
        auto& library = first.manager.presetManager;
        libraryFile = library.libraryFile;
        presetsFile = first.manager.rhythmicPresetsManager.presetsFile;
        userFolder = library.userFolder;
        cache = library.imageCacheFolder;
    }

    // At construction: the library file and the rhythmic presets.
    makeFifo (libraryFile);
    makeFifo (presetsFile);
    {
        BWProcessor processor;
        EXPECT_TRUE (processor.manager.presetManager.packs.empty());
        EXPECT_TRUE (processor.manager.rhythmicPresetsManager.userPresets.get().empty());
    }
    libraryFile.deleteFile();

    // A cached cover, a preset in a fast slot and an archive to import.
    makeFifo (cache.getChildFile ("cover.png"));
    libraryFile.replaceWithText ("<" + presetLibraryTag + " fp-0=\"UPiped\"><Favorite/><Smart/><Packs><Pack name=\"P\" image=\"cover\"/></Packs></"
                                 + presetLibraryTag + ">");
    makeFifo (userFolder.getChildFile ("Piped.bwp"));
    const auto archive = home.folder.getChildFile ("piped.thpack");
    makeFifo (archive);

    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);
    ASSERT_EQ (library.packs.size(), 1u);
    EXPECT_TRUE (library.packs[0]->imageName.isEmpty());
    EXPECT_EQ (library.fastSlots[0], "UPiped");

    EXPECT_EQ (library.openPreset ("UPiped"), nullptr);
    library.loadPreset ("UPiped", 0);
    EXPECT_NE (library.currentPresetId, "UPiped");

    library.importPack (juce::URL (archive));
    settle (m);
    ASSERT_FALSE (popups.popups.empty());
    EXPECT_EQ (popups.popups.back().first, BWPopupType::packImportFailed);
    EXPECT_EQ (library.packs.size(), 1u);

    EXPECT_FALSE (BWSafeFiles::isRegularFile (archive));
    EXPECT_EQ (BWSafeFiles::openRegularFile (archive), nullptr);
    EXPECT_TRUE (BWSafeFiles::readTextCapped (libraryFile, 1 << 20).isNotEmpty());
}
