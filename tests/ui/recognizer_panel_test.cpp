#include "UiHarness.h"

#include "FakeFilePicker.h"
#include "MidiFiles.h"
#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWPalette.h"
#include "ui/panels/BWRecognizerPanel.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace recognizer_panel_test
{

// The recogniser overlay: its layout, its states as the recogniser reports them, its looks,
// and files analysed end to end through the file dialog.

namespace
{
using Detected = BWScaleRecognizer::DetectedScale;

class RecognizerPanel : public ::testing::Test
{
protected:
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWScaleRecognizer& recognizer = manager.scaleRecognizer;
    testsupport::FakeFilePickers pickers;
    std::unique_ptr<BWRecognizerPanel> panel;

    void SetUp() override
    {
        panel = std::make_unique<BWRecognizerPanel> (manager);
        panel->makeFilePicker = pickers.factory();
        panel->setSize (1014, 698);
    }

    void TearDown() override
    {
        panel.reset();
        recognizer.waitUntilIdle();
        uitest::flushMessages();
    }

    // A type-0 file striking each note once at velocity 100.
    juce::File writeMidi (const juce::String& name, std::initializer_list<int> notes)
    {
        std::vector<std::pair<int, int>> struck;
        for (int note : notes)
            struck.emplace_back (note, 100);
        auto f = model.tempFolder().getChildFile (name);
        EXPECT_TRUE (testsupport::writeMidiNotes (f, struck));
        return f;
    }

    // The analysis thread's signals arrive on their timers: pump until the panel shows an end.
    void awaitEnd()
    {
        recognizer.waitUntilIdle();
        ASSERT_TRUE (uitest::pumpUntil ([this] { return panel->resultsView != nullptr || panel->noScaleDetected; }));
        uitest::flushMessages();
    }

    // Opens the dialog through the open button and picks the file, then waits for the end.
    void analyseThroughDialog (const juce::File& file)
    {
        panel->clearResults();
        panel->noScaleDetected = false;
        panel->buttonClicked (panel->openButton.get());
        ASSERT_TRUE (pickers.answer ({ file }));
        awaitEnd();
    }

    std::vector<std::pair<int, int>> shownRootsAndScales() const
    {
        std::vector<std::pair<int, int>> shown;
        if (panel->resultsView != nullptr)
            for (const auto& e : panel->resultsView->entries)
                shown.emplace_back (e.result.root, e.result.scale);
        return shown;
    }

    void publishAndFinish (std::vector<Detected> list)
    {
        recognizer.publishResults (std::move (list));
        recognizer.finished.emit();
        uitest::flushMessages();
    }
};

const std::vector<Detected> threeResults { { 1, 0, 0.1f }, { 2, 9, 0.1f }, { 10, 2, 0.2f } };
} // namespace

TEST_F (RecognizerPanel, LayoutAt800By600AndTinySizes)
{
    const auto l = computeRecognizerPanelLayout (800, 600);
    EXPECT_EQ (l.close, juce::Rectangle<int> (765, 4, 22, 22));
    EXPECT_EQ (l.open, juce::Rectangle<int> (296, 150, 200, 228));
    EXPECT_EQ (l.bar, juce::Rectangle<int> (248, 498, 304, 9));
    EXPECT_EQ (l.hint, juce::Rectangle<int> (0, 90, 800, 30));
    EXPECT_FLOAT_EQ (l.hintFontHeight, 18.0f);
    EXPECT_EQ (l.message, juce::Rectangle<int> (0, 402, 800, 198));
    EXPECT_FLOAT_EQ (l.messageFontHeight, 15.0f);

    const auto r = computeDetectionResultsLayout (800, 600, 3);
    EXPECT_EQ (r.title, juce::Rectangle<int> (0, 120, 800, 60));
    EXPECT_FLOAT_EQ (r.titleFontHeight, 21.0f);
    EXPECT_EQ (r.close, l.close);
    ASSERT_EQ (r.buttons.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (r.buttons[(size_t) i].getX(), 120.0f, 1e-3f);
        EXPECT_NEAR (r.buttons[(size_t) i].getY(), 210.0f + 58.5f * (float) i, 1e-3f);
        EXPECT_NEAR (r.buttons[(size_t) i].getWidth(), 560.0f, 1e-3f);
        EXPECT_NEAR (r.buttons[(size_t) i].getHeight(), 46.8f, 1e-3f);
    }

    panel->setSize (800, 600);
    EXPECT_EQ (panel->closeButton.getBounds(), l.close);
    EXPECT_EQ (panel->openButton->getBounds(), l.open);
    EXPECT_EQ (panel->progressBar->getBounds(), l.bar);

    publishAndFinish (threeResults);
    for (const auto& [w, h] : { std::pair (101, 172), std::pair (1, 1), std::pair (0, 0) })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        panel->setSize (w, h);
        for (auto* c : panel->getChildren())
            EXPECT_GE (juce::jmin (c->getWidth(), c->getHeight()), 0);
        uitest::snapshot (*panel);
    }
}

TEST_F (RecognizerPanel, StatesFollowTheRecognizer)
{
    const auto openDashes = [this]
    {
        const auto image = uitest::snapshot (*panel);
        const auto b = panel->openButton->getBounds();
        // The dashed outline's left edge, a little below its top corner.
        for (int y = b.getY() + 40; y < b.getY() + 60; ++y)
        {
            const auto c = image.getPixelAt (b.getX() + 2, y);
            if (c.getAlpha() > 0 && uitest::coloursClose (c, palette[0], 4) == false)
                return c;
        }
        return juce::Colour();
    };

    // Ready: the hint, the button enabled, dashes opaque.
    EXPECT_TRUE (panel->openButton->isEnabled());
    EXPECT_FALSE (panel->noScaleDetected);
    EXPECT_TRUE (uitest::coloursClose (openDashes(), palette[33], 40));

    // Analysing: disabled, dashes half transparent over the panel's fill.
    recognizer.busy.set (true, BWWriteFlags::notify);
    recognizer.progress.set (0.5f, BWWriteFlags::notify);
    EXPECT_FALSE (panel->openButton->isEnabled());
    EXPECT_DOUBLE_EQ (panel->progress, 0.5);
    EXPECT_FALSE (uitest::coloursClose (openDashes(), palette[33], 12)) << "half transparent";

    // No scale: entered by failed and by finished with fewer than three results.
    struct Ending
    {
        const char* name;
        std::function<void()> end;
    };
    const Ending endings[] = {
        { "failed", [this] { recognizer.failed.emit(); } },
        { "finished with 0", [this] { publishAndFinish ({}); } },
        { "finished with 1", [this] { publishAndFinish ({ threeResults[0] }); } },
        { "finished with 2", [this] { publishAndFinish ({ threeResults[0], threeResults[1] }); } },
    };
    for (const auto& e : endings)
    {
        SCOPED_TRACE (e.name);
        recognizer.busy.set (true, BWWriteFlags::notify);
        EXPECT_FALSE (panel->noScaleDetected) << "left when busy turns true";
        recognizer.busy.set (false, BWWriteFlags::notify);
        e.end();
        EXPECT_TRUE (panel->noScaleDetected);
        EXPECT_FALSE (panel->isShowingResults());
        EXPECT_EQ (panel->resultsView, nullptr);
        const auto image = uitest::snapshot (*panel);
        const auto l = computeRecognizerPanelLayout (panel->getWidth(), panel->getHeight());
        EXPECT_TRUE (uitest::regionContains (image, l.message.withHeight (30), juce::Colour (0xffff0000), 30));
    }

    // Results: three buttons over the panel; their close button hides the view.
    publishAndFinish (threeResults);
    ASSERT_TRUE (panel->isShowingResults());
    EXPECT_EQ (panel->resultsView->getBounds(), panel->getLocalBounds());
    EXPECT_EQ (panel->resultsView->entries.size(), 3u);
    panel->resultsView->closeButton.triggerClick();
    uitest::flushMessages();
    EXPECT_FALSE (panel->isShowingResults());
    EXPECT_NE (panel->resultsView, nullptr) << "hidden, not destroyed";

    // A file drag entering the editor clears them: the bar goes back to 0.
    panel->progress = 0.7;
    panel->clearResults();
    EXPECT_EQ (panel->resultsView, nullptr);
    EXPECT_DOUBLE_EQ (panel->progress, 0.0);
}

TEST_F (RecognizerPanel, LooksOfTheResultButtonsTheDropAreaAndTheBar)
{
    // Result text: four runs in two colours, bold at the given height; nothing outside the tables.
    const auto text = describeDetectedScale ({ 1, 0, 0.0f }, 22.0f);
    ASSERT_EQ (text.getNumAttributes(), 4);
    const juce::String runs[] = { "Scale: ", "C", "   Scale Type: ", "Major" };
    const juce::Colour colours[] = { palette[27], palette[32], palette[27], palette[32] };
    for (int i = 0; i < 4; ++i)
    {
        const auto& a = text.getAttribute (i);
        EXPECT_EQ (text.getText().substring (a.range.getStart(), a.range.getEnd()), runs[i]);
        EXPECT_EQ (a.colour, colours[i]);
        EXPECT_FLOAT_EQ (a.font.getHeight(), 22.0f);
    }
    for (const Detected bad : { Detected { 1, 12, 0.0f }, Detected { 1, -1, 0.0f }, Detected { numScales, 0, 0.0f },
                                Detected { -1, 0, 0.0f } })
    {
        EXPECT_TRUE (describeDetectedScale (bad, 20.0f).getText().isEmpty());
        EXPECT_FALSE (isValidDetectedScale (bad));
    }

    // A result button: palette 38, 0xff2d2a51 while down, hover changes nothing.
    publishAndFinish (threeResults);
    ASSERT_TRUE (panel->isShowingResults());
    auto& view = *panel->resultsView;
    auto& button = *view.entries[0].button;
    const auto probe = [&] (bool hover, bool down)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        view.drawButtonBackground (g, button, {}, hover, down);
        return image.getPixelAt (button.getWidth() / 2, 2);
    };
    EXPECT_EQ (probe (false, false), palette[38]);
    EXPECT_EQ (probe (true, false), palette[38]);
    EXPECT_EQ (probe (false, true), juce::Colour (0xff2d2a51));

    // The drop area: inset outline, a hundred dashes.
    EXPECT_EQ (dropAreaOutline (200, 228), juce::Rectangle<float> (2.0f, 2.0f, 196.0f, 224.0f));
    EXPECT_EQ (dropAreaOutline (3, 1), juce::Rectangle<float> (2.0f, 2.0f, 0.0f, 0.0f));
    const auto dashes = dropAreaDashPattern (1000.0f);
    EXPECT_NEAR (1000.0f / (dashes[0] + dashes[1]), 100.0f, 1e-3f);
    EXPECT_NEAR (dashes[0] / dashes[1], 7.0f / 3.0f, 1e-4f);

    // The bar: a palette-8 pill, palette 25 up to the progress, nothing filled at 0.
    BWProgressBarLAF look;
    for (const double value : { 0.0, 0.5, -1.0 })
    {
        SCOPED_TRACE (value);
        juce::Image image (juce::Image::ARGB, 304, 9, true);
        juce::Graphics g (image);
        look.drawProgressBar (g, *panel->progressBar, 304, 9, value, {});
        EXPECT_EQ (image.getPixelAt (76, 4), value > 0.0 ? palette[25] : palette[8]);
        EXPECT_EQ (image.getPixelAt (228, 4), palette[8]);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded ends";
    }
}

TEST_F (RecognizerPanel, AFileFromTheDialogIsAnalysedAndOneChoiceIsOneUndoStep)
{
    const auto scale = writeMidi ("scale.mid", { 60, 62, 64, 65, 67, 69, 71 });
    const auto triad = writeMidi ("triad.mid", { 60, 64, 67 });

    std::vector<float> progressSeen;
    panel->buttonClicked (panel->openButton.get());
    ASSERT_EQ (pickers.requests.size(), 1u);
    const auto& request = pickers.requests[0].request;
    EXPECT_EQ (request.title, "Open");
    EXPECT_EQ (request.initial, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (request.patterns, "*.wav;*.mid;*.midi");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    recognizer.hooks.progressWritten = [&] (float v) { progressSeen.push_back (v); };
    ASSERT_TRUE (pickers.answer ({ scale }));
    awaitEnd();
    EXPECT_EQ (progressSeen, (std::vector<float> { 0.0f, 1.0f, 0.0f }));
    const auto major = 1, minor = 2, mixolydian = 11;
    ASSERT_STREQ (ScaleTable[(size_t) mixolydian].name, "Mixolydian");
    EXPECT_EQ (shownRootsAndScales(), (std::vector<std::pair<int, int>> { { 0, major }, { 9, minor }, { 7, mixolydian } }));

    // A Minor: root and scale in one step, the overlay closes; undo restores both.
    manager.recognizerVisible.set (true, BWWriteFlags::notify);
    const auto entriesBefore = manager.undoManager.getNumHistoryEntries();
    panel->resultsView->entries[1].button->triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (manager.dice.root.get(), 9);
    EXPECT_EQ (manager.dice.scale.get(), minor);
    EXPECT_FALSE (manager.recognizerVisible.get());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), entriesBefore + 1);
    EXPECT_TRUE (panel->isShowingResults()) << "the same results when the overlay opens again";
    manager.undoManager.undo();
    EXPECT_EQ (manager.dice.root.get(), 0);
    EXPECT_EQ (manager.dice.scale.get(), 2);

    // Choosing what the dice already hold records nothing and still closes the overlay.
    manager.dice.root.set (9, BWWriteFlags::notify);
    manager.recognizerVisible.set (true, BWWriteFlags::notify);
    const auto entriesNow = manager.undoManager.getNumHistoryEntries();
    panel->resultsView->entries[1].button->triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), entriesNow);
    EXPECT_FALSE (manager.recognizerVisible.get());

    // A result outside the tables writes nothing.
    panel->resultsView->choose ({ 50, 3, 0.0f });
    EXPECT_EQ (manager.dice.scale.get(), minor);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), entriesNow);

    // C E G: of the keys that tie, the one whose profile the notes fit best comes first, C Mixolydian.
    analyseThroughDialog (triad);
    ASSERT_FALSE (shownRootsAndScales().empty());
    EXPECT_EQ (shownRootsAndScales()[0], (std::pair<int, int> (0, mixolydian)));

    // A cancelled dialog or an unsupported file: nothing happens.
    const auto textFile = model.tempFolder().getChildFile ("notes.txt");
    ASSERT_TRUE (textFile.replaceWithText ("not music"));
    for (const auto& files : { juce::Array<juce::File>(), juce::Array<juce::File> { textFile } })
    {
        panel->buttonClicked (panel->openButton.get());
        ASSERT_TRUE (pickers.answer (files));
        EXPECT_FALSE (recognizer.busy.get());
        EXPECT_FALSE (panel->noScaleDetected);
        EXPECT_EQ (shownRootsAndScales()[0], (std::pair<int, int> (0, mixolydian)));
    }

    // A MIDI file without notes: the failure line.
    analyseThroughDialog (writeMidi ("empty.mid", {}));
    EXPECT_TRUE (panel->noScaleDetected);
}

TEST_F (RecognizerPanel, ResultsOfAFinishedAnalysisSurviveTheNextStart)
{
    const auto scale = writeMidi ("scale.mid", { 60, 62, 64, 65, 67, 69, 71 });
    const auto triad = writeMidi ("triad.mid", { 60, 64, 67 });

    recognizer.recognize (juce::URL (scale));
    recognizer.waitUntilIdle(); // ended, its finished not yet delivered

    // The second analysis is held before it runs, while the first's finished arrives.
    std::promise<void> release;
    auto released = release.get_future().share();
    recognizer.hooks.startThread = [released] (std::function<void()> body)
    {
        return std::thread ([released, body = std::move (body)] { released.wait(); body(); });
    };
    recognizer.recognize (juce::URL (triad));
    ASSERT_TRUE (uitest::pumpUntil ([this] { return panel->resultsView != nullptr; }));
    EXPECT_EQ (shownRootsAndScales(), (std::vector<std::pair<int, int>> { { 0, 1 }, { 9, 2 }, { 7, 11 } }));

    release.set_value();
    recognizer.waitUntilIdle();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return shownRootsAndScales().at (0) == std::pair<int, int> (0, 11); }));
    ASSERT_FALSE (shownRootsAndScales().empty());
    EXPECT_EQ (shownRootsAndScales()[0], (std::pair<int, int> (0, 11)));
}

TEST_F (RecognizerPanel, ADialogAnswerWhileBusyOrAfterThePanelWentIsIgnored)
{
    const auto scale = writeMidi ("scale.mid", { 60, 62, 64, 65, 67, 69, 71 });

    panel->buttonClicked (panel->openButton.get());
    ASSERT_EQ (pickers.requests.size(), 1u);

    // A dropped file's analysis starts while the dialog is open, and is held.
    std::promise<void> release;
    auto released = release.get_future().share();
    recognizer.hooks.startThread = [released] (std::function<void()> body)
    {
        return std::thread ([released, body = std::move (body)] { released.wait(); body(); });
    };
    recognizer.recognize (juce::URL (scale));
    ASSERT_TRUE (recognizer.busy.get());

    // Were the answer to start another analysis, it would wait here for the held one forever.
    ASSERT_TRUE (pickers.answer ({ scale }));
    release.set_value();
    recognizer.waitUntilIdle();
    uitest::flushMessages();
    recognizer.hooks.startThread = nullptr;

    // While busy the open button does nothing at all.
    recognizer.busy.set (true, BWWriteFlags::notify);
    panel->buttonClicked (panel->openButton.get());
    EXPECT_EQ (pickers.requests.size(), 1u);
    recognizer.busy.set (false, BWWriteFlags::notify);

    // The panel goes with the dialog open; a late answer touches nothing.
    panel->buttonClicked (panel->openButton.get());
    ASSERT_EQ (pickers.requests.size(), 2u);
    panel.reset();
    EXPECT_FALSE (pickers.answer ({ scale })) << "the dialog went with the panel";
    pickers.answer ({ scale }, true);
    EXPECT_FALSE (recognizer.busy.get());
}

TEST_F (RecognizerPanel, TheCloseButtonStopsARunningAnalysisAndClosesAtOnce)
{
    // A long, loud audio file: its analysis takes many frames.
    const auto wav = model.tempFolder().getChildFile ("long.wav");
    {
        wav.getParentDirectory().createDirectory();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (1, 44100 * 30);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 44100.0f));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    std::promise<void> started;
    bool once = false;
    recognizer.hooks.progressWritten = [&] (float v)
    {
        if (v > 0.0f && v < 1.0f && ! once)
        {
            once = true;
            started.set_value();
        }
    };
    manager.recognizerVisible.set (true, BWWriteFlags::notify);
    recognizer.recognize (juce::URL (wav));
    ASSERT_EQ (started.get_future().wait_for (std::chrono::seconds (30)), std::future_status::ready);
    uitest::flushMessages();

    panel->closeButton.triggerClick();
    uitest::flushMessages();
    EXPECT_TRUE (recognizer.isStopRequested());
    EXPECT_FALSE (manager.recognizerVisible.get()) << "closes at once";

    awaitEnd();
    EXPECT_TRUE (panel->noScaleDetected);
    EXPECT_FALSE (panel->isShowingResults());
}

TEST_F (RecognizerPanel, Screenshots)
{
    const auto capture = [this] (const char* name)
    {
        uitest::pumpUntil ([] { return false; }, 900); // the bar eases towards its value
        uitest::writeScreenshot (uitest::snapshot (*panel), juce::String (name) + ".png");
    };
    capture ("recognizer_ready");

    recognizer.busy.set (true, BWWriteFlags::notify);
    recognizer.progress.set (0.5f, BWWriteFlags::notify);
    capture ("recognizer_analysing");

    recognizer.busy.set (false, BWWriteFlags::notify);
    recognizer.failed.emit();
    capture ("recognizer_no_scale");

    publishAndFinish (threeResults);
    auto& held = *panel->resultsView->entries[1].button;
    held.setState (juce::Button::buttonDown);
    capture ("recognizer_results");

    // The longest proposals (the widest root with the longest scale names): each must read on
    // one line of its button.
    publishAndFinish ({ { 39, 1, 0.1f }, { 22, 1, 0.1f }, { 6, 1, 0.2f } });
    capture ("recognizer_longest_results");
}
} // namespace recognizer_panel_test
