#include "plugin/BWPackJobs.h"

#include "framework/BWValue.h"
#include "model/BWConstants.h"
#include "plugin/BWFileLock.h"
#include "plugin/BWImageDecoder.h"
#include "plugin/BWManager.h"
#include "plugin/BWPresetNames.h"
#include "plugin/BWSafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace
{
const juce::String presetExtension { ".bwp" };
const juce::String packDocumentName { "pack.bwx" };

juce::String presetEntryName (int index)
{
    return "_presets/p" + juce::String (index) + presetExtension;
}

int bigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }

// The decoder allocates a frame's own size, not the logical screen's, so a GIF passes only
// when every frame lies within its screen (the size the caller checks) and its blocks can
// be walked to the end.
bool gifFramesFitTheScreen (const juce::uint8* p, size_t size)
{
    const int screenWidth = p[6] | (p[7] << 8);
    const int screenHeight = p[8] | (p[9] << 8);
    size_t pos = 13;

    const auto skipColourTable = [&] (juce::uint8 flags)
    {
        if ((flags & 0x80) != 0)
            pos += 3u * (2u << (flags & 7));
    };

    const auto skipSubBlocks = [&]
    {
        while (pos < size && p[pos] != 0)
            pos += 1u + p[pos];

        return pos++ < size;
    };

    skipColourTable (p[10]);
    int frames = 0;

    while (pos < size)
    {
        const auto block = p[pos++];

        if (block == 0x3b) // trailer
            break;

        if (block == 0x21) // extension: its label, then sub-blocks
        {
            if (pos++ >= size || ! skipSubBlocks())
                return false;

            continue;
        }

        if (block != 0x2c || pos + 9 > size)
            return false;

        const int frameWidth = p[pos + 4] | (p[pos + 5] << 8);
        const int frameHeight = p[pos + 6] | (p[pos + 7] << 8);

        if (frameWidth > screenWidth || frameHeight > screenHeight)
            return false;

        skipColourTable (p[pos + 8]);
        pos += 9;
        ++frames;

        // The minimum code size, then the image data's sub-blocks.
        if (pos++ >= size || ! skipSubBlocks())
            return false;
    }

    return frames > 0;
}

// An archive entry's bytes, refused when its header or its real data exceed the cap.
bool readEntryCapped (juce::ZipFile& zip, int index, juce::int64 cap, juce::MemoryBlock& data)
{
    const auto* entry = zip.getEntry (index);

    if (entry == nullptr || entry->uncompressedSize < 0 || entry->uncompressedSize > cap)
        return false;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return false;

    data.reset();
    in->readIntoMemoryBlock (data, (ssize_t) cap + 1);
    return (juce::int64) data.getSize() <= cap;
}

// A character reference to NUL would end the decoded text early ("a&#0;b" reads as "a"), so a
// name would silently become another one. It is turned into a reference to U+0001, which
// every name check refuses.
juce::String withoutNulReferences (const juce::String& text)
{
    // One pass over the bytes: JUCE's writer spells every non-ASCII character and line end as
    // a reference, so an exported pack holds thousands of them.
    const char* const begin = text.toRawUTF8();
    const size_t size = text.getNumBytesAsUTF8();
    const auto isDigitOf = [] (bool hex, char c)
    {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };

    std::string result;
    size_t copied = 0;
    size_t i = 0;

    while (i + 1 < size)
    {
        if (begin[i] != '&' || begin[i + 1] != '#')
        {
            ++i;
            continue;
        }

        size_t j = i + 2;
        const bool hex = j < size && (begin[j] == 'x' || begin[j] == 'X');
        if (hex)
            ++j;

        const size_t digits = j;
        bool allZero = true;

        for (; j < size && isDigitOf (hex, begin[j]); ++j)
            allZero = allZero && begin[j] == '0';

        if (j > digits && allZero && j < size && begin[j] == ';')
        {
            result.append (begin + copied, i - copied);
            result += "&#1;";
            copied = j + 1;
        }

        i = j;
    }

    if (copied == 0)
        return text;

    result.append (begin + copied, size - copied);
    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

std::unique_ptr<juce::XmlElement> readEntryDocument (juce::ZipFile& zip, const juce::String& name)
{
    const int index = zip.getIndexOfFileName (name, false);
    juce::MemoryBlock data;

    if (index < 0 || ! readEntryCapped (zip, index, BWPackFiles::maxEntryBytes, data))
        return nullptr;

    bool valid = false;
    const auto text = BWSafeFiles::decodeText (data.getData(), data.getSize(), valid);
    return valid ? BWSafeFiles::parseXmlSafely (withoutNulReferences (text), BWPackFiles::maxEntryBytes) : nullptr;
}

const juce::XmlElement* firstChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// The files one pack import wrote (its presets and its image). Unless kept, they are removed
// when the last owner lets go: an import that ends before its pack is recorded leaves none.
class ImportedFiles
{
public:
    struct Written
    {
        juce::File file;
        BWSafeFiles::FileIdentity identity;
        juce::String archiveName; // a preset's name in the archive; empty for the image
    };

    ImportedFiles() = default;

    ~ImportedFiles()
    {
        if (kept)
            return;

        // Only files that are still the ones this import created: a preset the musician saved
        // over one of them (or deleted and saved again), here or in another instance, or whose
        // tags they edited, is theirs now and stays. Names in the image cache are chosen under
        // its lock.
        const std::lock_guard<std::mutex> l (BWPackFiles::imageCacheLock());

        for (const auto& written : files)
            BWSafeFiles::removeIfStill (written.file, written.identity);
    }

    void add (Written written) { files.push_back (std::move (written)); }
    std::vector<Written>& all() { return files; }
    void keep() { kept = true; }

private:
    std::vector<Written> files;
    bool kept = false;

    JUCE_DECLARE_NON_COPYABLE (ImportedFiles)
};

// How many files stand at each name, as the library compares identifiers; with `only`, for
// those names alone.
using FileCounts = std::map<juce::String, int, PresetIdLess>;

FileCounts countPresetFiles (const BWPresetManager& library, const BWPresetIdSet* only = nullptr)
{
    FileCounts filesAt;

    library.visitUserPresetNames ([&] (const juce::String& name)
                                  {
                                      const auto id = "U" + name;

                                      if (only == nullptr || only->count (id) != 0)
                                          ++filesAt[id];
                                  });

    return filesAt;
}

// Moves each preset of this import that meets another file of its name on to the next free
// number; filesAt follows the moves.
void moveApart (const BWPresetManager& library, std::vector<ImportedFiles::Written>& written, BWPresetManager::Pack& pack,
                FileCounts& filesAt)
{
    for (auto& preset : written)
    {
        const auto id = "U" + preset.file.getFileNameWithoutExtension();

        if (preset.archiveName.isEmpty() || filesAt[id] < 2)
            continue;

        for (int n = 2; n <= BWPresetNames::maxNumberedNames; ++n)
        {
            const auto candidate = BWPresetNames::numberedName (preset.archiveName, n, presetExtension);
            const auto target = BWPresetNames::childFile (library.userFolder, candidate, presetExtension);

            if (target == juce::File())
                break;

            if (filesAt.count ("U" + candidate) != 0 || library.factoryIds.count ("F" + candidate) != 0)
                continue;

            // Only a file that is still the import's own moves; a name taken meanwhile is
            // counted and the next number tried.
            if (BWSafeFiles::moveIfStill (preset.file, preset.identity, target))
            {
                --filesAt[id];
                ++filesAt["U" + candidate];
                pack.presetIds.erase (id);
                pack.presetIds.insert ("U" + candidate);
                preset.file = target;
                break;
            }

            if (errno != EEXIST)
                break;

            ++filesAt["U" + candidate];
        }
    }
}

// False when the folder stayed locked past the pool's wait (a stuck holder) or the job was
// told to exit while it waited.
bool keepApartFromOtherSpellings (const BWPresetManager& library, std::vector<ImportedFiles::Written>& written,
                                  BWPresetManager::Pack& pack)
{
    // The import's presets claimed their names by their exact spelling, against one listing
    // made when the import began. A preset saved since under another spelling of one of them
    // ("imp 3000" beside "Imp 3000", or other spacing) is the same name to the library, which
    // would list only one of the two. So the folder is listed again and each preset of this
    // import that meets another file of its name moves on to the next free number; a move
    // never replaces anything, so this needs no lock.
    auto filesAt = countPresetFiles (library);
    moveApart (library, written, pack, filesAt);

    // Saves pick their spelling under the folder's lock, as do other imports here: under it,
    // this import's names alone are looked at once more, and should one have met another file
    // since (rare), the folder is counted again and it moves on. A later save finds the
    // import's file under its name and keeps that spelling.
    const BWFileLock folderLock (library.userFolder, BWFileLock::poolWaitMilliseconds(), BWJobPool::currentJobShouldExit);

    if (folderLock.busy())
        return false;

    BWPresetIdSet ours;

    for (const auto& preset : written)
        if (preset.archiveName.isNotEmpty())
            ours.insert ("U" + preset.file.getFileNameWithoutExtension());

    const auto again = countPresetFiles (library, &ours);

    if (std::any_of (again.begin(), again.end(), [] (const auto& entry) { return entry.second > 1; }))
    {
        filesAt = countPresetFiles (library);
        moveApart (library, written, pack, filesAt);
    }

    return true;
}
} // namespace

//==============================================================================
namespace BWPackFiles
{
bool readImageSize (const void* data, size_t size, int& width, int& height)
{
    const auto* p = static_cast<const juce::uint8*> (data);

    if (p == nullptr)
        return false;

    static const juce::uint8 png[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    if (size >= 24 && std::memcmp (p, png, 8) == 0 && std::memcmp (p + 12, "IHDR", 4) == 0)
    {
        const auto w = juce::ByteOrder::bigEndianInt (p + 16);
        const auto h = juce::ByteOrder::bigEndianInt (p + 20);

        if (w > 0x7fffffff || h > 0x7fffffff)
            return false;

        width = (int) w;
        height = (int) h;
        return true;
    }

    if (size >= 13 && (std::memcmp (p, "GIF87a", 6) == 0 || std::memcmp (p, "GIF89a", 6) == 0))
    {
        if (! gifFramesFitTheScreen (p, size))
            return false;

        width = p[6] | (p[7] << 8);
        height = p[8] | (p[9] << 8);
        return true;
    }

    if (size >= 4 && p[0] == 0xff && p[1] == 0xd8)
    {
        // Walk the segments up to the first start-of-frame marker.
        size_t pos = 2;

        while (pos + 4 <= size)
        {
            if (p[pos] != 0xff)
                return false;

            const auto marker = p[pos + 1];

            if (marker == 0xff)
            {
                ++pos;
                continue;
            }

            if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            {
                pos += 2;
                continue;
            }

            const size_t length = (size_t) bigEndian16 (p + pos + 2);

            if (length < 2)
                return false;

            const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (startOfFrame)
            {
                if (pos + 9 > size)
                    return false;

                height = bigEndian16 (p + pos + 5);
                width = bigEndian16 (p + pos + 7);
                return true;
            }

            pos += 2 + length;
        }
    }

    return false;
}

juce::Image decodeChecked (const juce::MemoryBlock& data)
{
    int width = 0, height = 0;

    if ((juce::int64) data.getSize() > maxImageBytes || ! readImageSize (data.getData(), data.getSize(), width, height)
        || width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide)
        return {};

    const auto* p = static_cast<const juce::uint8*> (data.getData());

    // PNG and JPEG never reach JUCE's loaders, whose system-library error paths crash on a
    // damaged file; GIF goes through JUCE's own decoder.
    if (p[0] == 0x89)
        return BWImageDecoder::decodePng (data.getData(), data.getSize(), maxImageSide);

    if (p[0] == 0xff)
        return BWImageDecoder::decodeJpeg (data.getData(), data.getSize(), maxImageSide);

    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

bool readFileCapped (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    const auto in = BWSafeFiles::openRegularFile (file);

    if (in == nullptr || in->getTotalLength() > maxBytes)
        return false;

    data.reset();
    in->readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    return (juce::int64) data.getSize() <= maxBytes;
}

juce::Image loadCachedImage (const juce::File& file)
{
    // Keyed like juce::ImageCache::getFromFile, so the cache is shared with what it held.
    const auto hash = file.getFullPathName().hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hash);

    if (image.isValid())
        return image;

    juce::MemoryBlock data;

    if (readFileCapped (file, maxImageBytes, data))
        image = decodeChecked (data);

    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hash);

    return image;
}

juce::Rectangle<int> scaledPackImageSize (int width, int height)
{
    const float scale = juce::jmin ((float) packImageSize / (float) width, (float) packImageSize / (float) height);
    return { juce::jmax (1, (int) ((float) width * scale)), juce::jmax (1, (int) ((float) height * scale)) };
}

std::mutex& imageCacheLock()
{
    static std::mutex m;
    return m;
}
} // namespace BWPackFiles

//==============================================================================
CreatePackImageJob::CreatePackImageJob (BWPresetManager& l, std::int16_t index, juce::String name, juce::File f,
                                        juce::Image i, BWPresetManager::Pack* t)
    : juce::ThreadPoolJob ("create-pack-image"),
      library (l), results (l.results), packIndex (index), packName (std::move (name)), file (std::move (f)),
      image (std::move (i)), target (t)
{
}

juce::ThreadPoolJob::JobStatus CreatePackImageJob::runJob()
{
    notificationsDeferred = true;
    auto& popups = library.manager.popupSignal;

    auto source = image;

    if (! source.isValid())
    {
        juce::MemoryBlock data;

        if (BWPackFiles::readFileCapped (file, BWPackFiles::maxImageBytes, data))
            source = BWPackFiles::decodeChecked (data);
    }

    if (! source.isValid() || shouldExit())
    {
        if (! shouldExit())
            popups.emit (BWPopupType::imageLoadFailed, {}, {});
        return jobHasFinished;
    }

    const auto size = BWPackFiles::scaledPackImageSize (source.getWidth(), source.getHeight());
    const auto scaled = source.rescaled (size.getWidth(), size.getHeight());

    auto stem = file.getFileNameWithoutExtension();

    if (! BWPresetNames::isSafeFileName (stem, ".png"))
        stem = "img";

    bool written = false;
    juce::File output;
    {
        const std::lock_guard<std::mutex> l (BWPackFiles::imageCacheLock());
        output = BWPresetNames::childFile (library.imageCacheFolder, stem, ".png");

        if (output.exists())
            output = output.getNonexistentSibling (false);

        juce::PNGImageFormat png;
        written = BWSafeFiles::writeFileAtomically (output, [&] (juce::OutputStream& out)
                                                    { return png.writeImageToStream (scaled, out); });
    }

    if (! written)
    {
        popups.emit (BWPopupType::imageLoadFailed, {}, {});
        return jobHasFinished;
    }

    // The image cache is a message-thread singleton: the result adds it there.
    const auto name = output.getFileNameWithoutExtension();
    results->post ([index = packIndex, packName = packName, target = target, name, scaled] (BWPresetManager& m)
                   { m.applyPackImage (index, packName, target, name, scaled); });
    return jobHasFinished;
}

//==============================================================================
ImportPackJob::ImportPackJob (BWPresetManager& l, juce::URL u, juce::StringArray taken)
    : juce::ThreadPoolJob ("import-pack"), library (l), results (l.results), url (std::move (u)),
      takenPackNames (std::move (taken))
{
}

void ImportPackJob::finish()
{
    library.onImportFinished();
}

void ImportPackJob::fail (BWPopupType kind, const juce::String& text)
{
    finish();
    library.manager.popupSignal.emit (kind, text, {});
}

juce::ThreadPoolJob::JobStatus ImportPackJob::runJob()
{
    notificationsDeferred = true;
    library.importProgress = 0.1;
    library.onImportProgress();

    // Only local files: a remote address would make the job fetch from the network.
    const auto archive = url.isLocalFile() ? url.getLocalFile() : juce::File();
    auto archiveStream = BWSafeFiles::openRegularFile (archive);

    if (archiveStream == nullptr)
    {
        fail (BWPopupType::packImportFailed, {});
        return jobHasFinished;
    }

    juce::ZipFile zip (archiveStream.release(), true);
    const auto root = readEntryDocument (zip, packDocumentName);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (packTag))
    {
        fail (BWPopupType::packImportFailed, {});
        return jobHasFinished;
    }

    // Cut to what the pack header takes: a stranger's archive may hold up to an entry's
    // size here, which would grow the library file past what it can read back, or make it
    // slow to read at every start. A name that had to be cut is known by the digest of the
    // whole name: another archive's name may begin the same (it takes the next free number
    // when its pack is added), and this archive must still be known when it comes again.
    auto pack = std::make_unique<BWPresetManager::Pack>();
    const auto fullName = root->getStringAttribute ("name");
    pack->name = fullName.substring (0, BWPresetManager::Pack::maxNameLength);
    pack->longNameDigest = BWPresetManager::Pack::digestOfLongName (fullName);

    if (takenPackNames.contains (pack->longNameDigest.isEmpty() ? pack->name : pack->longNameDigest))
    {
        fail (BWPopupType::packExists, pack->name);
        return jobHasFinished;
    }

    pack->author = root->getStringAttribute ("author").substring (0, BWPresetManager::Pack::maxAuthorLength);
    pack->description = root->getStringAttribute ("description").substring (0, BWPresetManager::Pack::maxDescriptionLength);

    const auto* presets = firstChildIgnoringCase (*root, "Presets");

    if (presets != nullptr && presets->getNumChildElements() > BWPackFiles::maxPresetsPerPack)
    {
        fail (BWPopupType::packImportFailed, {});
        return jobHasFinished;
    }

    // Everything the import writes goes again unless its pack is recorded: an import stopped
    // part-way (the plug-in closed) leaves no preset in no pack.
    auto written = std::make_shared<ImportedFiles>();

    // The image: only under its fixed name, only within the limits, written under a name
    // that stays inside the image cache.
    const auto imageName = root->getStringAttribute ("image");
    const int imageIndex = BWPresetNames::isSafeFileName (imageName, ".png") ? zip.getIndexOfFileName (imageName + ".png", false) : -1;

    if (imageIndex >= 0)
    {
        juce::MemoryBlock data;

        if (readEntryCapped (zip, imageIndex, BWPackFiles::maxImageBytes, data))
        {
            auto decoded = BWPackFiles::decodeChecked (data);

            if (decoded.isValid())
            {
                const std::lock_guard<std::mutex> l (BWPackFiles::imageCacheLock());
                auto output = BWPresetNames::childFile (library.imageCacheFolder, imageName, ".png");

                if (output.exists())
                    output = output.getNonexistentSibling (false);

                // The cache holds what was decoded and checked, as PNG, never the archive's
                // own bytes: whatever else they hold is read again at every start.
                juce::PNGImageFormat png;

                // Another instance may take the name meanwhile: its image is never replaced.
                BWSafeFiles::FileIdentity identity;

                if (BWSafeFiles::writeNewFileAtomically (output, [&] (juce::OutputStream& out)
                                                         { return png.writeImageToStream (decoded, out); }, &identity)
                    == BWSafeFiles::NewFile::written)
                {
                    written->add ({ output, identity, {} });
                    pack->imageName = output.getFileNameWithoutExtension();
                    pack->image = decoded;
                }
            }
        }
    }

    library.importProgress = 0.2;

    // The user folder is listed once; the names this import takes join the set. Asking the
    // folder for every name made an import into a large library take minutes.
    BWPresetIdSet takenNames;

    for (const auto& stored : library.listUserPresetFiles())
        takenNames.insert (stored.first);

    const int listed = presets != nullptr ? presets->getNumChildElements() : 0;
    int index = -1;
    // Presets the archive lists but that could not be imported: the user is told once.
    int leftOut = 0;

    if (presets != nullptr)
    {
        for (const auto* child : presets->getChildIterator())
        {
            ++index;
            library.importProgress = 0.2 + 0.8 * (double) index / (double) listed;

            if (shouldExit())
                return jobHasFinished;

            const auto name = child->getStringAttribute ("name");

            if (name.isEmpty() || ! BWPresetNames::isSafeFileName (name, presetExtension))
            {
                ++leftOut;
                continue;
            }

            // Factory presets listed in a pack are neither imported nor listed.
            if (library.factoryIds.count ("F" + name) != 0)
                continue;

            // Parsed in full before anything is written: a damaged entry leaves no file.
            const auto document = readEntryDocument (zip, presetEntryName (index));

            if (document == nullptr || ! document->getTagName().equalsIgnoreCase (presetTag))
            {
                ++leftOut;
                continue;
            }

            BWSafeFiles::FileIdentity identity;
            bool writeFailed = false;
            const auto target = writeUnderFreeName (name, *document, takenNames, identity, writeFailed);

            // A write that fails (a full disk) fails the import: what it wrote goes again,
            // as when it is stopped, rather than stay unfiled beside a pack never recorded.
            if (writeFailed)
            {
                fail (BWPopupType::packImportFailed, {});
                return jobHasFinished;
            }

            if (target == juce::File())
            {
                ++leftOut;
                continue;
            }

            written->add ({ target, identity, name });
            pack->presetIds.insert ("U" + target.getFileNameWithoutExtension());
        }
    }

    if (! keepApartFromOtherSpellings (library, written->all(), *pack))
    {
        // Closing while it waited ends the import as any stop does.
        if (! shouldExit())
            fail (BWPopupType::packImportFailed, {});

        return jobHasFinished;
    }

    library.importProgress = 1.0;

    // A pack that lost every preset it lists would only be an empty name in the library:
    // nothing of it is kept (its image goes too), and the damaged popup says why.
    if (leftOut > 0 && pack->presetIds.empty())
    {
        fail (BWPopupType::packImportFailed, {});
        return jobHasFinished;
    }

    // The files stay once the pack is in the library. A result that is never applied (the
    // library closed first) takes them with it.
    std::shared_ptr<BWPresetManager::Pack> result (std::move (pack));
    results->post ([result, files = std::move (written)] (BWPresetManager& m)
                   {
                       m.finishImport (std::move (*result));
                       files->keep();
                   });

    // The pack arrives with what could be imported; that it is incomplete is not silent.
    if (leftOut > 0)
        library.manager.popupSignal.emit (BWPopupType::packImportFailed, {}, {});

    return jobHasFinished;
}

juce::File ImportPackJob::writeUnderFreeName (const juce::String& name, const juce::XmlElement& document,
                                              BWPresetIdSet& takenNames, BWSafeFiles::FileIdentity& identity,
                                              bool& writeFailed) const
{
    // A name someone else chose never replaces a preset: taken (in any letter case or spacing
    // the library treats as the same, or claimed by another import or a save since the folder
    // was listed), it arrives as " 2", " 3"... The name is claimed by the write itself, which
    // never replaces a file.
    for (int n = 1; n <= BWPresetNames::maxNumberedNames; ++n)
    {
        const auto candidate = BWPresetNames::numberedName (name, n, presetExtension);

        if (takenNames.count (candidate) != 0 || library.factoryIds.count ("F" + candidate) != 0)
            continue;

        const auto target = BWPresetNames::childFile (library.userFolder, candidate, presetExtension);

        if (target == juce::File())
            return {};

        // Where the name can only be taken after it was seen free, under the lock every save
        // into the folder holds.
        const auto outcome = BWSafeFiles::writeNewFileAtomically (target, [&document] (juce::OutputStream& out)
                                                                  {
                                                                      document.writeTo (out);
                                                                      return true;
                                                                  }, &identity, library.userFolder);

        if (outcome == BWSafeFiles::NewFile::failed)
        {
            writeFailed = true;
            return {};
        }

        // The file system takes no file of this name (nor, then, of its numbered ones): this
        // preset is left out, the others still come in.
        if (outcome == BWSafeFiles::NewFile::nameRefused)
            return {};

        takenNames.insert (candidate);

        if (outcome == BWSafeFiles::NewFile::written)
            return target;
    }

    return {};
}

//==============================================================================
ExportPackJob::ExportPackJob (BWPresetManager& l, BWPresetManager::Pack p, juce::File d, std::function<void()> f)
    : juce::ThreadPoolJob ("export-pack"), library (l), pack (std::move (p)), destination (std::move (d)),
      onFinished (std::move (f)),
      // Preset entries carry no meaningful time. The earliest DOS date stands in for the
      // epoch, which DOS dates cannot hold (the archive writer would shift a negative year).
      // Made here, on the message thread: converting a local date resets the C library's
      // time-zone state.
      presetEntryTime (1980, 0, 1, 0, 0, 0, 0, true)
{
}

bool ExportPackJob::buildAndWrite()
{
    juce::ZipFile::Builder builder;
    juce::XmlElement document (packTag);
    document.setAttribute ("v", "1");
    // Stored as every library document is: an odd character never makes the archive
    // unreadable for whoever imports it.
    document.setAttribute ("name", BWSafeFiles::storableText (pack.name));
    document.setAttribute ("author", BWSafeFiles::storableText (pack.author));
    document.setAttribute ("description", BWSafeFiles::storableText (pack.description));

    // Every entry is read into memory under its cap and added from there, so the archive
    // holds no open file while it is built.
    const auto imageFile = BWPresetNames::childFile (library.imageCacheFolder, pack.imageName, ".png");
    juce::MemoryBlock imageData;

    if (imageFile != juce::File() && BWPackFiles::readFileCapped (imageFile, BWPackFiles::maxImageBytes, imageData))
    {
        builder.addEntry (new juce::MemoryInputStream (imageData, true), 0, imageFile.getFileName(),
                          imageFile.getLastModificationTime());
        document.setAttribute ("image", pack.imageName);
    }

    auto* presets = document.createNewChildElement ("Presets");
    int added = 0;

    for (const auto& id : pack.presetIds)
    {
        if (shouldExit())
            return false;

        auto in = library.openPreset (id);
        juce::MemoryBlock data;

        if (in == nullptr || in->getTotalLength() > BWPackFiles::maxEntryBytes)
            continue;

        in->readIntoMemoryBlock (data, (ssize_t) BWPackFiles::maxEntryBytes + 1);

        if ((juce::int64) data.getSize() > BWPackFiles::maxEntryBytes)
            continue;

        const auto outer = BWSafeFiles::parseOuterElementSafely (data.getData(), data.getSize(), BWPackFiles::maxEntryBytes);

        if (outer == nullptr || ! outer->getTagName().equalsIgnoreCase (presetTag))
            continue;

        presets->createNewChildElement ("P")->setAttribute ("name", id.substring (1));
        builder.addEntry (new juce::MemoryInputStream (data, true), 0, presetEntryName (added++), presetEntryTime);
    }

    juce::MemoryBlock documentData;
    {
        juce::MemoryOutputStream out (documentData, false);
        document.writeTo (out);
    }
    builder.addEntry (new juce::MemoryInputStream (documentData, true), 0, packDocumentName, juce::Time::getCurrentTime());

    // Into a temporary sibling first: a previous file at the destination survives a failure.
    return BWSafeFiles::writeFileAtomically (destination, [&] (juce::OutputStream& out)
                                             { return builder.writeToStream (out, nullptr); });
}

juce::ThreadPoolJob::JobStatus ExportPackJob::runJob()
{
    notificationsDeferred = true;

    if (! buildAndWrite() && ! shouldExit())
        library.manager.popupSignal.emit (BWPopupType::packExportFailed, {}, {});

    if (onFinished)
        onFinished();

    return jobHasFinished;
}
