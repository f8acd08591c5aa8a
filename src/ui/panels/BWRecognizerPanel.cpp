/*
 * Runs the scale-recognition overlay: a drop area that opens a file dialog, a progress bar fed by
 * the recognizer, and a results view that offers the first three detected key and scale pairs. The
 * layout functions compute every rectangle from the overlay size, so paint and resized agree. The
 * panel follows the recognizer's busy, progress, finished and failed signals. Finishing with at
 * least three results builds a DetectionResults child over the whole panel; fewer results show the
 * failure message. Choosing a result writes root and scale in one undo step and hides the overlay.
 */
#include "ui/panels/BWRecognizerPanel.h"

#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

#include <cmath>

namespace
{
const juce::Colour closeDownColour { 0xff2d2a51 }; // palette 38 brighter by 0.01
const juce::Colour dropAreaDownFill { 0xff32315a }; // palette 0 darker by 0.1
const juce::Colour dropAreaDownLine { 0xff7978ac }; // palette 33 darker by 0.1

// A square of 2.75 % of w, centred on (0.97 w, 0.025 h): both overlays put their X there.
juce::Rectangle<int> closeSquare (int w, int h)
{
    const int side = juce::roundToInt (0.0275 * w);
    return juce::Rectangle<int> (side, side).withCentre ({ juce::roundToInt (0.97 * w), juce::roundToInt (0.025 * h) });
}

// As juce::Component::setBoundsRelative computes it.
juce::Rectangle<int> relative (int w, int h, double x, double y, double rw, double rh)
{
    return { juce::roundToInt (x * w), juce::roundToInt (y * h), juce::roundToInt (rw * w), juce::roundToInt (rh * h) };
}

// Rounds a rectangle given in doubles, for areas that span the full width.
juce::Rectangle<int> rounded (double x, double y, double w, double h)
{
    return juce::Rectangle<double> (x, y, w, h).toNearestInt();
}
} // namespace

//==============================================================================
BWRecognizerPanelLayout computeRecognizerPanelLayout (int w, int h)
{
    w = juce::jmax (0, w);
    h = juce::jmax (0, h);
    BWRecognizerPanelLayout l;
    l.close = closeSquare (w, h);
    // Worked for 1000 × 600: the close square is 27.5 rounded, centred on (970, 15), the drop area
    // is (370, 150, 250, 228) and the bar is (310, 498, 380, 9).
    l.open = relative (w, h, 0.37, 0.25, 0.25, 0.38);
    l.bar = relative (w, h, 0.31, 0.83, 0.38, 0.015);
    l.hint = rounded (0.0, 0.15 * h, w, 0.05 * h);
    l.message = rounded (0.0, 0.67 * h, w, 0.33 * h);
    l.hintFontHeight = 0.03f * (float) h;
    l.messageFontHeight = 0.025f * (float) h;
    return l;
}

BWDetectionResultsLayout computeDetectionResultsLayout (int w, int h, int buttonCount)
{
    w = juce::jmax (0, w);
    h = juce::jmax (0, h);
    BWDetectionResultsLayout l;
    l.close = closeSquare (w, h);
    l.title = rounded (0.0, 0.2 * h, w, 0.1 * h);
    l.titleFontHeight = 0.035f * (float) h;

    // A column packed from the top: each button as wide as the area, 12 % of its height
    // tall, with 3 % below it.
    const juce::Rectangle<float> area (0.15f * (float) w, 0.35f * (float) h, 0.7f * (float) w, 0.65f * (float) h);
    // Worked for 1000 × 600: the area is (150, 210, 700, 390), so buttons are 46.8 tall and start
    // every 58.5 pixels from y 210.
    const float buttonHeight = 0.12f * area.getHeight();
    const float step = buttonHeight + 0.03f * area.getHeight();
    // A buttonCount of 0, as paint passes, gives no buttons, only the title and close rectangles.
    for (int i = 0; i < buttonCount; ++i)
        l.buttons.emplace_back (area.getX(), area.getY() + (float) i * step, area.getWidth(), buttonHeight);
    return l;
}

juce::Rectangle<float> dropAreaOutline (int w, int h)
{
    // The 2-pixel inset keeps the 1-pixel stroke inside the button; sizes under 4 collapse to
    // zero.
    return { 2.0f, 2.0f, (float) juce::jmax (0, w - 4), (float) juce::jmax (0, h - 4) };
}

std::array<float, 2> dropAreaDashPattern (float outlineLength)
{
    // Dash and gap add up to 1 % of the outline, so about 100 dash pairs run round it whatever its
    // size.
    return { 0.007f * outlineLength, 0.003f * outlineLength };
}

bool isValidDetectedScale (const BWScaleRecognizer::DetectedScale& result) noexcept
{
    // Bounding root to 0..11 and scale by numScales lets a valid result index both NoteNames and
    // ScaleTable.
    return result.root >= 0 && result.root < 12 && result.scale >= 0 && result.scale < numScales;
}

juce::AttributedString describeDetectedScale (const BWScaleRecognizer::DetectedScale& result, float fontHeight)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    // An invalid result gives empty text, so its button shows no label.
    if (! isValidDetectedScale (result))
        return text;

    const auto font = BWAssets::getBoldFont (fontHeight);
    // Labels and values alternate colours within one centred, word-wrapped string.
    text.append ("Scale: ", font, palette[27]);
    text.append (NoteNames[(size_t) result.root], font, palette[32]);
    text.append ("   Scale Type: ", font, palette[27]);
    text.append (ScaleTable[(size_t) result.scale].name, font, palette[32]);
    return text;
}

//==============================================================================
void BWRecognizerButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool, bool down)
{
    const auto area = dropAreaOutline (button.getWidth(), button.getHeight());
    juce::Path outline;
    outline.addRoundedRectangle (area, 0.1f * area.getHeight());

    // The fill appears only while pressed; otherwise the panel background shows through.
    if (down)
    {
        g.setColour (dropAreaDownFill);
        g.fillPath (outline);
    }

    // A disabled button, as during analysis, draws its lines at half opacity.
    const auto line = (down ? dropAreaDownLine : palette[33]).withAlpha ((juce::uint8) (button.isEnabled() ? 0xff : 0x80));
    g.setColour (line);

    const auto dashes = dropAreaDashPattern (outline.getLength());
    // An empty button's outline has zero length, which gives zero dashes, and the stroke is
    // skipped.
    if (dashes[0] > 0.0f)
    {
        juce::Path dashed;
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes.data(), 2);
        g.strokePath (dashed, juce::PathStrokeType (1.0f));
    }

    const auto centre = area.getCentre();
    // Two thin bars, 1 % thick and 20 % long, form a plus at the centre.
    g.fillRect (juce::Rectangle<float> (0.01f * area.getWidth(), 0.2f * area.getHeight()).withCentre (centre));
    g.fillRect (juce::Rectangle<float> (0.2f * area.getWidth(), 0.01f * area.getHeight()).withCentre (centre));
}

// Draws no text; the panel paints the hint itself.
void BWRecognizerButtonLAF::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
}

void BWProgressBarLAF::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress,
                                        const juce::String&)
{
    const float h = (float) height;
    g.setColour (palette[8]);
    // The track is a full pill whose corner radius is half the height.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, h, 0.5f * h);

    // Below 0 (JUCE's indeterminate state) nothing is filled.
    const float filled = (float) juce::jmax (0.0, juce::jmin (1.0, progress) * width);
    // Above 1 the fill stops at the full width; zero or below draws nothing over the track.
    if (filled > 0.0f)
    {
        g.setColour (palette[25]);
        g.fillRoundedRectangle (0.0f, 0.0f, filled, h, 0.5f * h);
    }
}

//==============================================================================
BWRecognizerPanel::DetectionResults::DetectionResults (BWManager& m,
                                                       const std::vector<BWScaleRecognizer::DetectedScale>& results)
    : manager (m),
      closeButton (BWAssets::getCloseIcon (true), BWAssets::getCloseIcon (false), false)
{
    closeButton.setColours (palette[38], closeDownColour);
    // The close button hides only this view; the overlay stays open on its hint.
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);

    // At most three results are offered, in the order given.
    for (size_t i = 0; i < results.size() && i < 3; ++i)
    {
        Entry entry { std::make_unique<juce::TextButton>(), results[i] };
        entry.button->setLookAndFeel (this);
        // Each button captures its result by value, so choose never looks up the entries.
        entry.button->onClick = [this, result = results[i]] { choose (result); };
        addAndMakeVisible (*entry.button);
        entries.push_back (std::move (entry));
    }
}

BWRecognizerPanel::DetectionResults::~DetectionResults()
{
    // The buttons must not outlive their look.
    for (auto& entry : entries)
        entry.button->setLookAndFeel (nullptr);
}

void BWRecognizerPanel::DetectionResults::paint (juce::Graphics& g)
{
    g.fillAll (palette[0]);
    // Passes zero buttons, since paint needs only the title.
    const auto l = computeDetectionResultsLayout (getWidth(), getHeight(), 0);
    g.setColour (palette[33]);
    g.setFont (BWAssets::getBoldFont (l.titleFontHeight));
    g.drawFittedText ("Identification Completed\nChoose one of the combinations below", l.title,
                      juce::Justification::centred, 2);
}

void BWRecognizerPanel::DetectionResults::resized()
{
    // Passing the entry count makes l.buttons as long as entries, so each index below is valid.
    const auto l = computeDetectionResultsLayout (getWidth(), getHeight(), (int) entries.size());
    closeButton.setBounds (l.close);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].button->setBounds (l.buttons[i].toNearestInt());
}

void BWRecognizerPanel::DetectionResults::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                const juce::Colour&, bool, bool down)
{
    const auto h = (float) button.getHeight();
    // Uses the same pressed colour as the close button.
    g.setColour (down ? closeDownColour : palette[38]);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 0.2f * h);
}

void BWRecognizerPanel::DetectionResults::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The text comes from the entry whose button this is, at 55 % of the button height.
    for (const auto& entry : entries)
        if (entry.button.get() == &button)
            describeDetectedScale (entry.result, 0.55f * (float) button.getHeight())
                .draw (g, button.getLocalBounds().toFloat());
}

void BWRecognizerPanel::DetectionResults::choose (const BWScaleRecognizer::DetectedScale& result)
{
    // An invalid result writes nothing but still closes the overlay.
    if (isValidDetectedScale (result))
    {
        // Key and scale are one choice, so one undo step; a value already held writes nothing.
        auto& dice = manager.dice;
        BWUndoManager::ScopedTransaction step (manager.undoManager);
        if (dice.root.get() != result.root)
            dice.root.set (result.root, BWWriteFlags::recordAndNotify);
        if (dice.scale.get() != result.scale)
            dice.scale.set (result.scale, BWWriteFlags::recordAndNotify);
    }

    // The overlay is closed only when it is visible, so no needless notification goes out.
    if (manager.recognizerVisible.get())
        manager.recognizerVisible.set (false, BWWriteFlags::notify);
}

//==============================================================================
BWRecognizerPanel::BWRecognizerPanel (BWManager& m)
    : manager (m),
      progressLAF (std::make_unique<BWProgressBarLAF>()),
      buttonLAF (std::make_unique<BWRecognizerButtonLAF>()),
      closeButton (BWAssets::getCloseIcon (true), BWAssets::getCloseIcon (false), false),
      openButton (std::make_unique<juce::TextButton>()),
      progressBar (std::make_unique<juce::ProgressBar> (progress))
{
    closeButton.setColours (palette[38], closeDownColour);
    closeButton.addListener (this);
    openButton->addListener (this);
    openButton->setLookAndFeel (buttonLAF.get());
    progressBar->setLookAndFeel (progressLAF.get());
    progressBar->setPercentageDisplay (false);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (*openButton);
    addAndMakeVisible (*progressBar);

    auto& recognizer = manager.scaleRecognizer;
    bind (recognizer.busy, [this] (bool busy) { busyChanged (busy); }, TriggerNotification::yes);
    // progress is seeded from the recognizer, then updated without notification; the bar was built
    // on this member and reads it by itself.
    progress = recognizer.progress.get();
    bind (recognizer.progress, [this] (float value) { progress = value; }, TriggerNotification::no);
    // finished leads to the results view and failed to the failure message.
    bind (recognizer.finished, [this] { showResults(); });
    bind (recognizer.failed, [this] { showNoScaleDetected(); });
}

BWRecognizerPanel::~BWRecognizerPanel()
{
    // Children let go of their looks before the looks go.
    resultsView.reset();
    fileChooser.reset();
    progressBar->setLookAndFeel (nullptr);
    openButton->setLookAndFeel (nullptr);
}

void BWRecognizerPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette[0]);
    const auto l = computeRecognizerPanelLayout (getWidth(), getHeight());

    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (l.hintFontHeight));
    g.drawFittedText ("Click or Drop your Audio or MIDI file here", l.hint, juce::Justification::centred, 1);

    g.setFont (BWAssets::getBoldFont (l.messageFontHeight));
    if (noScaleDetected)
    {
        // On failure, a red line replaces the description.
        g.setColour (juce::Colour (0xffff0000));
        g.drawFittedText ("No Scale Detected. Please try with another file", l.message,
                          juce::Justification::centredTop, 1);
    }
    else
    {
        g.setColour (palette[33]);
        g.drawFittedText ("Tunehive will analyze the imported file\nand will suggest the appropriate Scale & Key",
                          l.message, juce::Justification::centredTop, 2);
    }
}

void BWRecognizerPanel::resized()
{
    const auto l = computeRecognizerPanelLayout (getWidth(), getHeight());
    closeButton.setBounds (l.close);
    openButton->setBounds (l.open);
    progressBar->setBounds (l.bar);
    // An open results view always covers the whole panel.
    if (resultsView != nullptr)
        resultsView->setBounds (getLocalBounds());
}

void BWRecognizerPanel::buttonClicked (juce::Button* button)
{
    auto& recognizer = manager.scaleRecognizer;
    if (button == &closeButton)
    {
        // Closing during analysis asks the recognizer to stop before hiding the overlay.
        if (recognizer.busy.get())
            recognizer.requestStop();
        if (manager.recognizerVisible.get())
            manager.recognizerVisible.set (false, BWWriteFlags::notify);
    }
    else if (button == openButton.get() && ! recognizer.busy.get())
    {
        // A click while busy is ignored; the button is also disabled then.
        openFileDialog();
    }
}

void BWRecognizerPanel::openFileDialog()
{
    // Any previous chooser is released before a new one is made.
    fileChooser.reset();
    // Without a factory, no dialog opens.
    fileChooser = makeFilePicker ? makeFilePicker() : nullptr;
    if (fileChooser == nullptr)
        return;

    BWFileRequest request;
    request.title = "Open";
    request.initial = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    request.patterns = "*.wav;*.mid;*.midi";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    fileChooser->launch (request, [safe = juce::Component::SafePointer<BWRecognizerPanel> (this)] (
                                      const juce::Array<juce::File>& files)
    {
        // The SafePointer turns null if the panel was destroyed while the dialog was open; a
        // cancelled dialog passes no files.
        if (safe == nullptr || files.isEmpty())
            return;
        auto& recognizer = safe->manager.scaleRecognizer;
        // A dropped file may have started an analysis while the dialog was open; starting
        // another would wait for it here, on the message thread.
        if (recognizer.busy.get())
            return;
        // Only the first selected file is analysed, and an unsupported one is ignored silently.
        const juce::URL url (files.getFirst());
        if (recognizer.isSupported (url))
            recognizer.recognize (url);
    });
}

void BWRecognizerPanel::busyChanged (bool busy)
{
    openButton->setEnabled (! busy);
    // A new analysis clears the last failure message.
    if (busy)
    {
        noScaleDetected = false;
        repaint();
    }
}

void BWRecognizerPanel::showResults()
{
    const auto results = manager.scaleRecognizer.publishedResults();
    // Fewer than three results count as no detection.
    if (results.size() < 3)
    {
        showNoScaleDetected();
        return;
    }

    // The old view is released before the new one is made.
    resultsView.reset();
    resultsView = std::make_unique<DetectionResults> (manager, results);
    addAndMakeVisible (*resultsView);
    // resized gives the new view the full panel.
    resized();
}

void BWRecognizerPanel::showNoScaleDetected()
{
    noScaleDetected = true;
    repaint();
}

void BWRecognizerPanel::clearResults()
{
    resultsView.reset();
    // progress goes back to zero, so the bar reads empty.
    progress = 0.0;
    repaint();
}
