// Conversion of the old single presets file into user preset files of the preset library.

#include "model/BWConstants.h"
#include "plugin/BWDataFolder.h"
#include "plugin/BWPresetManager.h"
#include "plugin/BWPresetNames.h"
#include "plugin/BWSafeFiles.h"

#include <map>

namespace
{
// Largest old presets file read; it may hold many whole-state presets.
constexpr juce::int64 maxLegacyFileSize = 64 * 1024 * 1024;

const juce::XmlElement* firstChild (const juce::XmlElement& parent, const juce::String& name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// The old file took any name; characters a file name cannot hold become "_".
juce::String fileNameFor (juce::String name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return "Preset";

    juce::String cleaned;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        cleaned << ((c == '/' || c == '\\' || c < 0x20 || c == 0x7f) ? (juce::juce_wchar) '_' : c);
    }

    return cleaned;
}

std::unique_ptr<juce::XmlElement> parseInit (const BWPresetManager& library)
{
    auto in = library.openPreset ("FINIT");

    if (in == nullptr)
        return nullptr;

    return BWSafeFiles::parseXmlSafely (in->readEntireStreamAsString(), BWSafeFiles::maxStateDocumentSize);
}

juce::XmlElement& sequencerOf (juce::XmlElement& root)
{
    if (auto* sequencer = root.getChildByName ("Sequencer"))
        return *sequencer;

    return *root.createNewChildElement ("Sequencer");
}

// Replaces every child named `name` of `sequencer` by a copy of `old` renamed to `name`.
void replaceList (juce::XmlElement& sequencer, const juce::XmlElement* old, const juce::String& name)
{
    if (old == nullptr)
        return; // the converted preset keeps INIT's list

    sequencer.deleteAllChildElementsWithTagName (name);
    auto* copy = new juce::XmlElement (*old);
    copy->setTagName (name);
    sequencer.addChildElement (copy);
}

void copyAttributeIfPresent (juce::XmlElement& to, const char* newName, const juce::XmlElement& from, const char* oldName)
{
    if (from.hasAttribute (oldName))
        to.setAttribute (newName, from.getStringAttribute (oldName));
}
} // namespace

void BWPresetManager::migrateLegacyPresets()
{
    const auto oldFile = getApplicationDataFolder().getChildFile ("presets.xml");

    if (! oldFile.existsAsFile())
        return;

    const auto root = BWSafeFiles::parseXmlSafely (BWSafeFiles::readTextCapped (oldFile, maxLegacyFileSize), maxLegacyFileSize);

    if (root == nullptr)
        return;

    const auto* sessions = firstChild (*root, "SessionPresets");
    const auto* sequencers = firstChild (*root, "SequencerPresets");
    const auto* pads = firstChild (*root, "PadPresets");

    // Only the rhythmic preset store's sections: the file is the store's own.
    if (sessions == nullptr && sequencers == nullptr && pads == nullptr)
        return;

    // Every old preset arrives under a name of its own: one taken in this conversion (also in
    // other letter case) or by another file gets " 2", " 3"... A file that already holds
    // exactly this preset was written by an earlier start that could not finish, and is
    // kept as the conversion. Nothing is ever written over.
    bool failed = false;
    BWPresetIdSet namesUsed;

    // The user folder is listed once, into a set that compares names as identifiers do (other
    // letter case is the same name); each converted preset joins it. Listing the folder for
    // every candidate name made a large old file block the host's instantiation for minutes.
    auto stored = listUserPresetFiles();

    // Where the search for a free name goes on for each base name: the names before it are
    // taken for good, so many presets of one name do not try them all again.
    std::map<juce::String, int, PresetIdLess> nextCandidate;

    // The converted presets are made durable together at the end: a sync of each of thousands
    // of files kept the host waiting for seconds.
    BWSafeFiles::FileBatch batch (userFolder);

    const auto writeConverted = [this, &failed, &namesUsed, &stored, &nextCandidate, &batch] (const juce::String& prefix, const juce::String& name,
                                                                                      const juce::XmlElement& document)
    {
        juce::MemoryBlock text;
        {
            juce::MemoryOutputStream out (text, false);
            document.writeTo (out);
        }

        const auto base = prefix + fileNameFor (name);
        auto& first = nextCandidate.emplace (base, 1).first->second;

        for (int n = first; n <= BWPresetNames::maxNumberedNames; ++n)
        {
            const auto fileName = BWPresetNames::numberedName (base, n, ".bwp");

            if (namesUsed.count (fileName) != 0)
                continue;

            // The exact spelling first, else a stored file whose name differs only in case.
            auto target = BWPresetNames::childFile (userFolder, fileName, ".bwp");

            if (target == juce::File())
                break;

            if (! target.exists())
                if (const auto found = stored.find (fileName); found != stored.end())
                    target = found->second;

            if (target.exists())
            {
                juce::MemoryBlock existing;

                if (! target.existsAsFile() || ! target.loadFileAsData (existing) || existing != text)
                    continue;
            }
            else if (batch.add (target, [&text] (juce::OutputStream& out) { return out.write (text.getData(), text.getSize()); }))
            {
                stored.emplace (fileName, target);
            }
            else
            {
                break;
            }

            namesUsed.insert (fileName);
            first = n + 1;
            return;
        }

        failed = true;
    };

    if (sessions != nullptr)
    {
        for (const auto* preset : sessions->getChildIterator())
        {
            const auto* old = firstChild (*preset, "SessionPreset");

            if (old == nullptr)
                continue;

            juce::XmlElement copy (*old);
            copy.setTagName (presetTag);
            copy.setAttribute ("t0", "0");
            copy.setAttribute ("t1", "0");
            copy.setAttribute ("t2", "0");
            writeConverted ("SESSION - ", preset->getStringAttribute ("name"), copy);
        }
    }

    if (sequencers != nullptr)
    {
        for (const auto* preset : sequencers->getChildIterator())
        {
            const auto* old = firstChild (*preset, "SequencerPreset");
            if (old == nullptr)
                continue;

            auto document = parseInit (*this);

            if (document == nullptr)
            {
                failed = true;
                continue;
            }

            auto& sequencer = sequencerOf (*document);

            for (int i = 0; i < old->getNumAttributes(); ++i)
                sequencer.setAttribute (old->getAttributeName (i), old->getAttributeValue (i));

            // A missing old attribute keeps INIT's value: empty text would read as 0.
            sequencer.setAttribute ("enabled", "1");
            copyAttributeIfPresent (sequencer, "noteLength", *old, "stepLength");
            copyAttributeIfPresent (sequencer, "notesTriggered", *old, "enabledNotes");
            copyAttributeIfPresent (sequencer, "infinityCycles", *old, "infinitySteps");

            replaceList (sequencer, firstChild (*old, "robotChordsState"), "RobotChordsState");
            replaceList (sequencer, firstChild (*old, "humanChordsState"), "HumanChordsState");
            writeConverted ("SEQUENCER - ", preset->getStringAttribute ("name"), *document);
        }
    }

    if (pads != nullptr)
    {
        for (const auto* preset : pads->getChildIterator())
        {
            const auto* old = firstChild (*preset, "PadPreset");
            if (old == nullptr)
                continue;

            auto document = parseInit (*this);

            if (document == nullptr)
            {
                failed = true;
                continue;
            }

            document->setAttribute ("padsVisible", "1");
            replaceList (sequencerOf (*document), firstChild (*old, "PadsState"), "PadsState");
            writeConverted ("PADS - ", preset->getStringAttribute ("name"), *document);
        }
    }

    // The old file moves aside only once every converted preset is on the disk under its
    // name. A preset that could not be converted is still only in the old file: it stays where
    // the next start looks for it, and that start converts what is missing.
    if (! batch.commit() || failed)
        return;

    const auto oldCopy = oldFile.getSiblingFile ("presets_old.xml");

    // Rhythmic presets in the old file stay with the store, which reads only this file name:
    // keep the old file as a copy, then leave the store a file of its own with them.
    if (const auto* rhythmic = firstChild (*root, "RhythmicPresets"))
    {
        juce::MemoryBlock bytes;

        if (! oldFile.loadFileAsData (bytes)
            || ! BWSafeFiles::writeFileAtomically (oldCopy, [&bytes] (juce::OutputStream& out)
                                                   { return out.write (bytes.getData(), bytes.getSize()); }))
            return;

        juce::XmlElement store ("Presets");
        auto* section = new juce::XmlElement (*rhythmic);
        section->setTagName ("RhythmicPresets");
        store.addChildElement (section);
        BWSafeFiles::writeXmlAtomically (oldFile, store);
        return;
    }

    oldFile.moveFileTo (oldCopy);
}
