#pragma once

#include "framework/BWListener.h"
#include "framework/BWValue.h"
#include "model/BWChord.h"
#include "model/BWChordListGenerator.h"
#include "model/BWConstants.h"
#include "plugin/BWRhythmicPresetsModel.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class BWManager;

// The rhythmic preset store: the user's own rhythmic presets, kept in <app data>/presets.xml,
// and one numbering for all presets: 0..17 the built-in ones, 18 + i user preset i.
//
// Threads: additions, removePreset and save run on the message thread, the only thread that
// writes the list. getPreset is for the panels; the generator reads presets through
// getPresetView, which is safe on the audio thread. Nothing is allocated or freed while the
// list's spin lock is held: new lists are built outside it and swapped in.
class BWPresetsManager : private BWListener
{
public:
    using UserPresets = std::vector<BWRhythmicPreset>;

    // Larger files are not read: a preset file holds a few kilobytes.
    static constexpr juce::int64 maxFileSize = 4 * 1024 * 1024;
    // Limits applied when reading the file.
    static constexpr int maxStepsPerPreset = BWRhythmicPresetView::maxSteps;
    static constexpr int defaultStepsCount = 32;

    // Builds the list model, then reads presets.xml.
    explicit BWPresetsManager (BWManager& owner);
    ~BWPresetsManager() override;

    // A copy of preset `number`. A number that names no preset gives built-in preset 0.
    BWRhythmicPreset getPreset (int number) const;

    // Fills `view` with preset `number` (or built-in preset 0 when there is no such preset),
    // copying user presets under the list's lock. Allocation-free; any thread.
    void getPresetView (int number, BWRhythmicPresetView& view) const noexcept;

    // Removes user preset `index` (0-based in userPresets) and saves. An index outside the
    // list changes nothing.
    void removePreset (int index);

    // Writes presets.xml from the current list: through a temporary file in the same folder
    // that then replaces the old file, so a failed write leaves the old file as it was.
    // False when the file was not written; the list in memory stays as it is either way.
    // After a load that found the file unreadable, the first save first moves that file
    // aside, in one step, to the first free name of "presets.xml.unreadable",
    // "presets.xml.unreadable.1", ...; if that fails nothing is written.
    bool save();

    // Message thread: a copy of the user presets, taken without the lock (this thread is the
    // only writer), and a store that swaps the new list in under the lock and notifies. The
    // store keeps names as the file stores them (BWSafeFiles::storableText).
    UserPresets copyUserPresets() const;
    void storeUserPresets (UserPresets presets);

    // The step collection of the rhythmic-presets panel: adds the chord's first step and its
    // end to `onsets`, every step it covers to `covered`, and raises `maximum` to its end
    // (8-bit sums).
    static void collectChordSteps (std::set<std::uint8_t>& onsets, std::set<std::uint8_t>& covered,
                                   std::uint8_t& maximum, const BWChord& chord);

    //==============================================================================
    BWValue<UserPresets, DummyUndoManager> userPresets;
    std::unique_ptr<BWRhythmicPresetsModel> listModel;
    BWManager* manager = nullptr;
    juce::File presetsFile;

    // Writes the document into the temporary file's stream; false when it failed. Tests
    // replace it to make a write fail.
    std::function<bool (const juce::XmlElement&, juce::OutputStream&)> writeDocument;

private:
    void load();
    bool writeFile (const juce::XmlElement& document);
    // Takes the list the file now holds, another instance's edits with this one's.
    void adoptPresets (const UserPresets& before, UserPresets after);

    // The list as this instance last read it from the file or wrote it: edits are what
    // differs from it.
    UserPresets stored;

    // Set by a load that found a file it could not read.
    bool keepUnreadableFile = false;

    JUCE_DECLARE_NON_COPYABLE (BWPresetsManager)
};
