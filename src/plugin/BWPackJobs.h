#pragma once

#include "plugin/BWPresetManager.h"
#include "plugin/BWSafeFiles.h"

#include "ui/shell/BWPopupType.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>

// Pack images and archives: the checks every image and archive entry from outside passes,
// and the pool jobs that create pack images, import and export packs.
namespace BWPackFiles
{
constexpr int packImageSize = 200;
constexpr int maxImageSide = 4096;
constexpr juce::int64 maxImageBytes = 16 * 1024 * 1024;
constexpr juce::int64 maxEntryBytes = 1024 * 1024; // "pack.bwx" and each preset
constexpr int maxPresetsPerPack = 4096;

// Width and height from a PNG, JPEG or GIF header; false for anything else or a header
// that ends early.
bool readImageSize (const void* data, size_t size, int& width, int& height);

// Decodes an image only when its header names a known type within the size limits and the
// whole file decodes without a fault; anything damaged gives a null image.
juce::Image decodeChecked (const juce::MemoryBlock& data);

// The file's bytes when it is a regular file of at most maxBytes; false otherwise.
bool readFileCapped (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

// A cached pack image decoded as decodeChecked does (message thread: it goes through
// juce::ImageCache); a null image when the file is missing, too large or damaged.
juce::Image loadCachedImage (const juce::File& file);

// The scaled size that fits a packImageSize square, never below 1 x 1.
juce::Rectangle<int> scaledPackImageSize (int width, int height);

// Writes the image cache's files one at a time, so two jobs never pick the same free name.
std::mutex& imageCacheLock();
} // namespace BWPackFiles

class CreatePackImageJob : public juce::ThreadPoolJob
{
public:
    CreatePackImageJob (BWPresetManager& library, std::int16_t packIndex, juce::String packName, juce::File file,
                        juce::Image image, BWPresetManager::Pack* target);
    JobStatus runJob() override;

private:
    BWPresetManager& library;
    std::shared_ptr<BWPresetManager::ResultQueue> results;
    const std::int16_t packIndex;
    const juce::String packName;
    const juce::File file;
    juce::Image image;
    BWPresetManager::Pack* const target;
};

class ImportPackJob : public juce::ThreadPoolJob
{
public:
    ImportPackJob (BWPresetManager& library, juce::URL url, juce::StringArray takenPackNames);
    JobStatus runJob() override;

private:
    void finish(); // calls the panel's completion callback
    void fail (BWPopupType kind, const juce::String& text);
    // Writes the preset under name or the first free numbered name, never replacing a file;
    // the file written (identity: which file it is), or none when no name could be written
    // (writeFailed: because the disk refused the write, as when full; not for a name the file
    // system refuses, which only leaves this preset out).
    juce::File writeUnderFreeName (const juce::String& name, const juce::XmlElement& document,
                                   BWPresetIdSet& takenNames, BWSafeFiles::FileIdentity& identity, bool& writeFailed) const;

    BWPresetManager& library;
    std::shared_ptr<BWPresetManager::ResultQueue> results;
    const juce::URL url;
    const juce::StringArray takenPackNames;
};

class ExportPackJob : public juce::ThreadPoolJob
{
public:
    ExportPackJob (BWPresetManager& library, BWPresetManager::Pack pack, juce::File destination,
                   std::function<void()> onFinished);
    JobStatus runJob() override;

private:
    bool buildAndWrite();

    BWPresetManager& library;
    const BWPresetManager::Pack pack;
    const juce::File destination;
    std::function<void()> onFinished;
    const juce::Time presetEntryTime;
};
