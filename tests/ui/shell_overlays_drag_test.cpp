/*
 * Checks how the main view handles files dragged in from the desktop and dropped on it. It calls
 * the drag callbacks in their usual order (isInterestedInFileDrag, fileDragEnter, then
 * fileDragExit or filesDropped) and reads back the manager's values and the recogniser panel.
 * SetUp makes a temporary folder holding a one-note MIDI file, a silent WAV, a text file, a
 * directory and the path of a file that is never created, then opens an editor at 1024x768.
 * TearDown destroys the editor first, then waits for the recogniser to go idle and flushes pending
 * messages.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/panels/BWRecognizerPanel.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace shell_overlays_drag_test
{

// Files dragged from the desktop onto the editor open the recogniser; the callbacks are called
// as JUCE's drag-and-drop support calls them, with small files made here.

namespace
{
struct ShellOverlaysDrag : ::testing::Test
{
    uitest::ModelFixture model;
    // Members initialise in declaration order, so model is fully built before this reference is
    // taken from it.
    BWManager& manager = model.manager();
    std::unique_ptr<BWEditor> editor;
    juce::File folder;
    // Full paths of the inputs made in SetUp; directory names a folder ending in .mid, so refusing
    // it needs more than an extension check.
    juce::String midi, wav, text, missing, directory;

    BWMainView& view() { return *editor->mainView; }

    // Brings the recogniser panel to its results view the way an analysis does, or clears it.
    void setShowingResults (bool showing)
    {
        auto& recognizer = manager.scaleRecognizer;
        if (showing)
        {
            // Results are published and finished is emitted, then messages are flushed, so
            // whatever the signal posted to the message thread has run before the caller reads the
            // panel.
            recognizer.publishResults ({ { 1, 0, 0.0f }, { 2, 9, 0.0f }, { 3, 2, 0.0f } });
            recognizer.finished.emit();
            uitest::flushMessages();
        }
        else
        {
            view().recognizerPanel->clearResults();
        }
    }

    void SetUp() override
    {
        folder = model.tempFolder().getChildFile ("drops");
        // A failed ASSERT in SetUp stops the test before the body runs, so no case can use a
        // half-built folder.
        ASSERT_TRUE (folder.createDirectory());

        // One note of C, as a Standard MIDI File.
        juce::MidiMessageSequence track;
        // Note 60 is middle C; with 480 ticks per quarter note, the note-off at tick 480 makes it
        // exactly one quarter note long.
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        auto midiFile = folder.getChildFile ("one.mid");
        {
            juce::FileOutputStream out (midiFile);
            ASSERT_TRUE (out.openedOk());
            file.writeTo (out);
        }
        midi = midiFile.getFullPathName();

        // A short silent WAV.
        auto wavFile = folder.getChildFile ("quiet.wav");
        {
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::FileOutputStream (wavFile), 44100.0, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            // 4410 samples at 44100 Hz is one tenth of a second of mono 16-bit silence.
            juce::AudioBuffer<float> buffer (1, 4410);
            buffer.clear();
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }
        wav = wavFile.getFullPathName();

        auto textFile = folder.getChildFile ("notes.txt");
        ASSERT_TRUE (textFile.replaceWithText ("not music"));
        text = textFile.getFullPathName();
        // This file is never written, so the path names something that does not exist.
        missing = folder.getChildFile ("gone.mid").getFullPathName();
        auto sub = folder.getChildFile ("folder.mid");
        ASSERT_TRUE (sub.createDirectory());
        directory = sub.getFullPathName();

        // Written silently before the editor exists, so the editor opens at 1024x768 without any
        // listener reacting.
        manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);
        editor = std::make_unique<BWEditor> (model.processor());
        // Lets the editor's opening slides finish, so each case starts from settled bounds.
        uitest::finishAnimations();
    }

    void TearDown() override
    {
        // The editor goes first, so no view is left listening while a running analysis is waited
        // for.
        editor.reset();
        manager.scaleRecognizer.waitUntilIdle();
        uitest::flushMessages();
    }
};

TEST_F (ShellOverlaysDrag, OnlyOneSupportedFileWhileIdleIsAccepted)
{
    enum Setup
    {
        idle,
        busy,
        midiDragOut,
        openWithResults,
        openWithoutResults
    };
    const struct
    {
        const char* name;
        juce::StringArray files;
        Setup setup;
        bool accepted;
    } cases[] = {
        { "one MIDI file", { midi }, idle, true },
        { "one WAV file", { wav }, idle, true },
        { "two files", { midi, wav }, idle, false },
        { "no file", {}, idle, false },
        { "a folder", { directory }, idle, false },
        { "a missing file", { missing }, idle, false },
        { "an unsupported file", { text }, idle, false },
        { "a relative path", { "one.mid" }, idle, false },
        { "while analysing", { midi }, busy, false },
        { "while a MIDI file is dragged out", { wav }, midiDragOut, false },
        { "recogniser open with results", { midi }, openWithResults, false },
        { "recogniser open without results", { wav }, openWithoutResults, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& panel = *view().recognizerPanel;
        // Only the two open setups start with the recogniser visible; every other case starts it
        // closed.
        const bool openBefore = c.setup == openWithResults || c.setup == openWithoutResults;
        manager.recognizerVisible.set (openBefore, BWWriteFlags::notify);
        // Idle cases start with results showing behind a closed recogniser, so an accepted idle
        // drag must visibly clear them. For example, "one MIDI file" starts closed with results,
        // then after enter is open in recogniser mode with no results.
        setShowingResults (c.setup == openWithResults || c.setup == idle);
        // Busy and drag-out flags are written silently, so only the drag callbacks read them and
        // no listener reopens or closes anything first.
        manager.scaleRecognizer.busy.set (c.setup == busy, BWWriteFlags::silent);
        manager.midiDragActive.set (c.setup == midiDragOut, BWWriteFlags::silent);
        uitest::finishAnimations();
        const bool resultsBefore = panel.isShowingResults();

        // Acceptance is asked before fileDragEnter, as the drag support does; enter and exit are
        // still called for refused lists to show that they change nothing.
        EXPECT_EQ (view().isInterestedInFileDrag (c.files), c.accepted);

        view().fileDragEnter (c.files, 10, 10);
        uitest::finishAnimations();
        if (c.accepted)
        {
            EXPECT_TRUE (manager.recognizerVisible.get());
            EXPECT_EQ (view().overlayMode, BWMainView::recognizer);
            EXPECT_FALSE (panel.isShowingResults()) << "results cleared";
        }
        else
        {
            EXPECT_EQ (manager.recognizerVisible.get(), openBefore) << "nothing opens";
            EXPECT_EQ (panel.isShowingResults(), resultsBefore) << "nothing is cleared";
        }

        // Leaving closes what an accepted drag showed, even if it was open before.
        view().fileDragExit (c.files);
        uitest::finishAnimations();
        // For "recogniser open without results", openBefore is true but the drag was accepted, so
        // leaving closes it: the expected value is false.
        EXPECT_EQ (manager.recognizerVisible.get(), c.accepted ? false : openBefore);
    }
    // Leaves the busy flag false after the last case, whatever that case set.
    manager.scaleRecognizer.busy.set (false, BWWriteFlags::silent);
}

TEST_F (ShellOverlaysDrag, ADropStartsOneAnalysisAndLeavesTheRecogniserOpen)
{
    std::atomic<int> started { 0 };
    // The hook counts each analysis thread and still runs the work on a real thread, so
    // waitUntilIdle below has a thread to wait for.
    manager.scaleRecognizer.hooks.startThread = [&] (std::function<void()> work)
    {
        ++started;
        return std::thread (std::move (work));
    };

    const juce::StringArray files { midi };
    ASSERT_TRUE (view().isInterestedInFileDrag (files));
    view().fileDragEnter (files, 10, 10);
    // Enter comes before the drop, as in a real drag.
    view().filesDropped (files, 10, 10);
    manager.scaleRecognizer.waitUntilIdle();
    uitest::finishAnimations();

    EXPECT_EQ (started.load(), 1);
    EXPECT_TRUE (manager.recognizerVisible.get());
    EXPECT_EQ (view().overlayMode, BWMainView::recognizer);

    // A refused drop starts nothing.
    view().filesDropped ({ midi, wav }, 10, 10);
    view().filesDropped ({ text }, 10, 10);
    manager.scaleRecognizer.waitUntilIdle();
    EXPECT_EQ (started.load(), 1);
}
} // namespace
} // namespace shell_overlays_drag_test
