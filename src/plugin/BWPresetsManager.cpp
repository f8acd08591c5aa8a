#include "plugin/BWPresetsManager.h"

#include "plugin/BWDataFolder.h"
#include "plugin/BWFileLock.h"
#include "plugin/BWManager.h"
#include "plugin/BWSafeFiles.h"
#include "plugin/BWTextLists.h"

#include <algorithm>
#include <optional>


namespace
{
const char* const rootTag = "Presets";
const char* const sectionTag = "RhythmicPresets";
const char* const presetElementTag = "Preset";

const juce::XmlElement* findChild (const juce::XmlElement& parent, const char* tag)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

bool writeWithDefaultFormat (const juce::XmlElement& document, juce::OutputStream& out)
{
    document.writeTo (out, juce::XmlElement::TextFormat());
    return true;
}

BWRhythmicPreset readPreset (const juce::XmlElement& element)
{
    BWRhythmicPreset preset;
    preset.name = element.getStringAttribute ("name");

    // A step count the sequencer cannot have falls back to the default.
    int stepsCount = BWPresetsManager::defaultStepsCount;

    if (element.hasAttribute ("steps_count"))
    {
        const int stored = readInt (element.getStringAttribute ("steps_count"));

        if (stored >= 1 && stored <= maxSequenceChords)
            stepsCount = stored;
    }

    preset.stepsCount = (std::uint8_t) stepsCount;

    const auto values = readIntList (element.getStringAttribute ("steps"), 2 * (std::size_t) BWPresetsManager::maxStepsPerPreset);

    // Pairs of (first step, length); an unpaired last integer is ignored. Pairs that lie
    // outside the sequence are dropped.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
    {
        if ((int) preset.steps.size() >= BWPresetsManager::maxStepsPerPreset)
            break;

        const int first = values[i];
        const int length = values[i + 1];

        if (first < 0 || first >= maxSequenceChords || length < 0 || length > maxSequenceChords)
            continue;

        preset.steps.insert ({ (std::uint8_t) first, (std::uint8_t) length });
    }

    return preset;
}

// The user presets stored in the file, none when it has no section; nothing when it is
// missing or cannot be read. Oversized text and document type declarations (which can pull
// in entities) are refused; a preset file never has either.
std::optional<BWPresetsManager::UserPresets> readPresetsFile (const juce::File& file)
{
    const auto root = BWSafeFiles::parseXmlSafely (BWSafeFiles::readTextCapped (file, BWPresetsManager::maxFileSize),
                                                   BWPresetsManager::maxFileSize);

    if (root == nullptr)
        return std::nullopt;

    BWPresetsManager::UserPresets presets;

    // The root element may have any name (older files use another one).
    if (const auto* section = findChild (*root, sectionTag))
        for (const auto* child : section->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (presetElementTag))
                presets.push_back (readPreset (*child));

    return presets;
}

juce::XmlElement createDocument (const BWPresetsManager::UserPresets& presets)
{
    juce::XmlElement document (rootTag);
    auto* section = document.createNewChildElement (sectionTag);

    for (const auto& preset : presets)
    {
        std::vector<int> values;
        values.reserve (preset.steps.size() * 2);

        for (const auto& step : preset.steps)
        {
            values.push_back (step.first);
            values.push_back (step.length);
        }

        auto* element = section->createNewChildElement (presetElementTag);
        element->setAttribute ("name", preset.name);
        element->setAttribute ("steps_count", (int) preset.stepsCount);
        element->setAttribute ("steps", writeIntList (values));
    }

    return document;
}

// `onDisk` with the presets this instance removed (in `base`, not in `edited`) taken out and
// those it added appended. Presets have no identity but their contents, so equal ones are
// counted: removing one of two equal presets removes one.
BWPresetsManager::UserPresets mergeEdits (const BWPresetsManager::UserPresets& onDisk, const BWPresetsManager::UserPresets& base,
                                          const BWPresetsManager::UserPresets& edited)
{
    auto merged = onDisk;
    auto added = edited;

    for (const auto& preset : base)
    {
        const auto kept = std::find (added.begin(), added.end(), preset);

        if (kept != added.end())
        {
            added.erase (kept);
            continue;
        }

        const auto removed = std::find (merged.begin(), merged.end(), preset);

        if (removed != merged.end())
            merged.erase (removed);
    }

    merged.insert (merged.end(), added.begin(), added.end());
    return merged;
}
} // namespace

//==============================================================================
BWPresetsManager::BWPresetsManager (BWManager& owner)
    : listModel (std::make_unique<BWRhythmicPresetsModel> (owner, *this)),
      manager (&owner),
      presetsFile (getApplicationDataFolder().getChildFile ("presets.xml")),
      writeDocument (writeWithDefaultFormat)
{
    load();
}

BWPresetsManager::~BWPresetsManager()
{
    // The file, the list model, then the list: the model reads the list while it lives.
    presetsFile = juce::File();
    listModel.reset();
}

void BWPresetsManager::load()
{
    auto presets = readPresetsFile (presetsFile);

    if (! presets)
    {
        // The user's presets may still be in there: the next save keeps the file aside
        // instead of writing over it. An empty file holds nothing to keep.
        keepUnreadableFile = presetsFile.existsAsFile() && presetsFile.getSize() > 0;
        return;
    }

    stored = *presets;
    storeUserPresets (std::move (*presets));
}

BWPresetsManager::UserPresets BWPresetsManager::copyUserPresets() const
{
    // The message thread is the only writer, so it reads without the lock: copying the
    // strings allocates, and the audio thread takes that lock for its preset view.
    return userPresets.contents;
}

void BWPresetsManager::storeUserPresets (UserPresets presets)
{
    // A name is kept as presets.xml stores it, with U+FFFD for a character the file's reader
    // refuses: one such name would otherwise cost every user preset at the next start. Kept
    // so in memory too, since edits are merged by comparing presets with what the file holds.
    for (auto& preset : presets)
        preset.name = BWSafeFiles::storableText (preset.name);

    {
        // Built outside, swapped in: nothing is allocated or freed under the lock.
        const juce::SpinLock::ScopedLockType sl (userPresets.lock);

        if (userPresets.contents == presets)
            return;

        std::swap (userPresets.contents, presets);
    }

    // As a notifying write does it (the old list is freed when `presets` goes).
    userPresets.notified.exchange (false, std::memory_order_acq_rel);

    if (! notificationsDeferred)
        userPresets.timerCallback();
}

//==============================================================================
BWRhythmicPreset BWPresetsManager::getPreset (int number) const
{
    if (number >= 0 && number < numBuiltInRhythmicPresets)
        return builtInRhythmicPresets[(std::size_t) number];

    const auto index = (std::int64_t) number - numBuiltInRhythmicPresets;
    const auto& presets = userPresets.contents; // message thread: the only writer

    if (index >= 0 && index < (std::int64_t) presets.size())
        return presets[(std::size_t) index];

    // A preset removed after it was selected: the random preset stands in.
    return builtInRhythmicPresets[0];
}

void BWPresetsManager::getPresetView (int number, BWRhythmicPresetView& view) const noexcept
{
    if (number >= 0 && number < numBuiltInRhythmicPresets)
    {
        view.assign (number, builtInRhythmicPresets[(std::size_t) number]);
        return;
    }

    const auto index = (std::int64_t) number - numBuiltInRhythmicPresets;

    {
        // Read in place under the list's lock: copying the list would allocate.
        const juce::SpinLock::ScopedLockType sl (userPresets.lock);
        const auto& presets = userPresets.contents;

        if (index >= 0 && index < (std::int64_t) presets.size())
        {
            view.assign (number, presets[(std::size_t) index]);
            return;
        }
    }

    view.assign (0, builtInRhythmicPresets[0]);
}

void BWPresetsManager::removePreset (int index)
{
    if (index < 0 || index >= (int) userPresets.contents.size()) // message thread: the only writer
        return;

    auto presets = copyUserPresets();
    presets.erase (presets.begin() + index);
    storeUserPresets (std::move (presets));
    save();
}

bool BWPresetsManager::save()
{
    const auto presets = copyUserPresets();
    const auto document = createDocument (presets);

    // A file that could not be read at load is kept, not overwritten: if it cannot be
    // moved aside, nothing is written.
    if (keepUnreadableFile)
    {
        if (presetsFile.exists() && ! BWSafeFiles::moveAside (presetsFile))
            return false;

        keepUnreadableFile = false;
    }

    return writeFile (document);
}

bool BWPresetsManager::writeFile (const juce::XmlElement& document)
{
    // Another instance sharing the data folder may have changed the file since this one read
    // it: under the lock, the file is read again and this instance's edits since then are
    // applied to what it holds, so neither instance loses the other's presets.
    const BWFileLock fileLock (presetsFile);

    if (fileLock.busy())
        return false;

    const auto edited = copyUserPresets();
    auto merged = edited;
    std::optional<juce::XmlElement> mergedDocument;

    if (const auto onDisk = readPresetsFile (presetsFile); onDisk && *onDisk != stored)
    {
        merged = mergeEdits (*onDisk, stored, edited);
        mergedDocument = createDocument (merged);
    }

    const auto& written = mergedDocument ? *mergedDocument : document;

    // The old file is replaced only once the new one is complete.
    if (! BWSafeFiles::writeFileAtomically (presetsFile, [&] (juce::OutputStream& out)
                                            { return writeDocument && writeDocument (written, out); }))
        return false;

    stored = merged;

    if (merged != edited)
        adoptPresets (edited, std::move (merged));

    return true;
}

void BWPresetsManager::adoptPresets (const UserPresets& before, UserPresets after)
{
    // The selected user preset keeps its selection where the other instance's edits moved
    // it; one the other instance removed falls back to preset 0, as a removal here does.
    auto& selected = manager->sequencer.rhythmicPreset;
    const int current = selected.get();
    int following = current;
    const auto index = (std::int64_t) current - numBuiltInRhythmicPresets;

    if (index >= 0 && index < (std::int64_t) before.size())
    {
        const auto found = std::find (after.begin(), after.end(), before[(size_t) index]);
        following = found == after.end() ? 0 : numBuiltInRhythmicPresets + (int) (found - after.begin());
    }

    storeUserPresets (std::move (after));

    if (following != current)
        selected.set (following, BWWriteFlags::notify);
}

void BWPresetsManager::collectChordSteps (std::set<std::uint8_t>& onsets, std::set<std::uint8_t>& covered,
                                          std::uint8_t& maximum, const BWChord& chord)
{
    const auto end = (std::uint8_t) (chord.firstStep + chord.steps);

    onsets.insert (chord.firstStep);
    onsets.insert (end);

    for (std::uint8_t s = chord.firstStep; s != end; ++s)
        covered.insert (s);

    if (end > maximum)
        maximum = end;
}
