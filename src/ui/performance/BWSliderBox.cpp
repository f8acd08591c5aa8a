#include "ui/performance/BWSliderBox.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWGradientOutline.h"
#include "ui/kit/BWHostKeyboard.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"

#include <cmath>
#include <limits>

namespace BWSliderBoxLayout
{
juce::Rectangle<int> editorBounds (int width, int height)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    return roundedRect (0.55f * W, 0.21f * H, 0.22f * W, 0.7f * H);
}

juce::Rectangle<int> upArrowBounds (int width, int height)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    return roundedRect (0.8f * W, 0.37f * H, 0.075f * W, 0.12f * H);
}

juce::Rectangle<int> downArrowBounds (int width, int height)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    return roundedRect (0.8f * W, 0.54f * H, 0.075f * W, 0.12f * H);
}

juce::Rectangle<int> iconBounds (int width, int height, float scale)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    // Never taller than the box: at a scale above 1 the area would stand out above and below
    // it, where the button is clipped away and cannot be clicked.
    const auto w = juce::jmax (0.0f, scale * H), h = juce::jlimit (0.0f, H, scale * scale * H);
    const auto strip = juce::Rectangle<float> (0.05f * W, 0.0f, 0.45f * W, H);
    return roundedRect (strip.getCentreX() - w / 2.0f, strip.getCentreY() - h / 2.0f, w, h);
}

juce::Rectangle<float> togglePill (int width, int height)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    return { 0.035f * W, 0.035f * W, 0.49f * W, juce::jmax (0.0f, H - 0.07f * W) };
}

juce::Rectangle<float> numberArea (int width, int height, bool withArrows, bool withTitleOrIcon)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    auto area = juce::Rectangle<float> (withArrows ? 0.8f * W : W, H);
    if (withTitleOrIcon)
        area = { 0.5f * W, 0.0f, juce::jmax (0.0f, area.getWidth() - 0.5f * W), H };
    return area;
}

int parseTypedValue (const juce::String& text, juce::Range<int> range)
{
    long long parsed = 0;
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            break;
        parsed = juce::jmin ((long long) std::numeric_limits<int>::max(), parsed * 10 + (c - '0'));
    }
    return juce::jlimit (range.getStart(), juce::jmax (range.getStart(), range.getEnd()), (int) parsed);
}
} // namespace BWSliderBoxLayout

//==============================================================================
// The in-place editor. Return accepts and Escape cancels at once (JUCE would only post them).
// A press elsewhere accepts, a loss of focus that no press caused cancels, and a press on the
// box, its field or the field's context menu lets the edit go on. A press the toolkit is
// handling takes the focus only from a field elsewhere. Under a window manager the field hears
// of a press before the press itself arrives, as a loss of the X input focus to the host's
// window (also for a press on the field), so at a loss it asks what moved the focus: a press on
// an editor's window is left to the box's press handler, which comes next; a press elsewhere in
// the host's window accepts; anything else (a key, the host, another program, another window)
// cancels.
class BWSliderBox::NumberEditor : public juce::TextEditor
{
public:
    explicit NumberEditor (BWSliderBox& b) : owner (&b) {}

    void returnPressed() override
    {
        if (owner != nullptr)
            owner->acceptEditor();
    }

    void escapePressed() override
    {
        if (owner != nullptr)
            owner->cancelEditor();
    }

    void focusLost (FocusChangeType cause) override
    {
        juce::TextEditor::focusLost (cause);

        if (owner == nullptr || ! owner->editing)
            return;

        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        {
            owner->acceptEditor();
            return;
        }

        switch (BWHostKeyboard::causeOfFocusLoss())
        {
            case BWHostKeyboard::FocusLoss::pressInAnEditor:
                return;
            case BWHostKeyboard::FocusLoss::pressInAHostWindow:
                owner->acceptEditor();
                return;
            case BWHostKeyboard::FocusLoss::noPress:
            case BWHostKeyboard::FocusLoss::pressElsewhere:
                owner->cancelEditor();
                return;
        }
    }

    BWSliderBox* owner;
};

//==============================================================================
BWSliderBox::BWSliderBox (juce::Range<int> r)
    : range (r),
      background (palette[1]),
      editor (std::make_unique<NumberEditor> (*this))
{
    for (auto* arrow : { &up, &down })
    {
        arrow->addListener (this);
        addChildComponent (*arrow);
    }
    up.setImages (BWAssets::getArrowFillUpIcon (true), nullptr, BWAssets::getArrowFillUpIcon (true));
    down.setImages (BWAssets::getArrowFillDownIcon (true), nullptr, BWAssets::getArrowFillDownIcon (true));

    // Only the image shows: the pill behind a lit toggle is the box's own.
    icon.setEdgeIndent (0);
    icon.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    icon.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    icon.onClick = [this]
    {
        repaint();
        listeners.call (*this, [this] (Listener& l) { l.toggleChanged (this); });
    };
    addChildComponent (icon);

    editor->setColour (juce::TextEditor::backgroundColourId, palette[11]);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::textColourId, palette[25]);
    editor->setColour (juce::TextEditor::highlightColourId, palette[25]);
    editor->setColour (juce::TextEditor::highlightedTextColourId, palette[32]);
    editor->setColour (juce::CaretComponent::caretColourId, palette[32]);
    editor->setJustification (juce::Justification::centredTop);
    editor->setInputRestrictions (2, "0123456789");
    editor->setScrollbarsShown (false);
    addChildComponent (*editor);

    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

BWSliderBox::~BWSliderBox()
{
    // First of all, so no event reaches a box that is half gone.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);

    editing = false;
    editor->owner = nullptr;
    editor.reset();
    listeners.clear();
}

juce::TextEditor& BWSliderBox::getEditor() noexcept
{
    return *editor;
}

void BWSliderBox::setValue (int newValue)
{
    value = newValue;
    repaint();
}

void BWSliderBox::setShowArrows()
{
    showArrows = true;
    up.setVisible (true);
    down.setVisible (true);
    repaint();
}

void BWSliderBox::setTitle (const juce::String& text)
{
    title = text;
    repaint();
}

void BWSliderBox::setTitleFontPercent (int percent)
{
    titleFontPercent = percent;
    repaint();
}

void BWSliderBox::setBackground (juce::Colour colour)
{
    background = colour;
    repaint();
}

void BWSliderBox::setIcon (const juce::Drawable* normalImage, const juce::Drawable* onImage, float scale)
{
    icon.setImages (normalImage, nullptr, nullptr, nullptr, onImage, nullptr, nullptr, nullptr);
    icon.setClickingTogglesState (onImage != nullptr);
    iconScale = scale;
    showIcon = true;
    icon.setVisible (true);
    resized();
    repaint();
}

void BWSliderBox::setToggleState (bool on)
{
    icon.setToggleState (on, juce::dontSendNotification);
    repaint();
}

bool BWSliderBox::getToggleState() const
{
    return icon.getToggleState();
}

//==============================================================================
void BWSliderBox::mouseDown (const juce::MouseEvent& e)
{
    const auto* source = e.eventComponent;

    // The field's context menu acts on the field: a press on one of its items is no press
    // elsewhere, and the item (Paste, Select All...) leaves the edit going on.
    if (editing && editor->isPopupMenuCurrentlyActive())
        for (auto* c = source; c != nullptr; c = c->getParentComponent())
            if (c->isCurrentlyModal (false) && ! c->isParentOf (this))
            {
                dragging = false;
                return;
            }

    const auto inside = (source == this || source == editor.get())
                        && getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());

    if (inside)
    {
        // The field lost the focus to a window manager's press on the box: the edit goes on.
        if (editing && ! editor->hasKeyboardFocus (false))
            editor->grabKeyboardFocus();
        dragging = true;
        moved = false;
        dragStartValue = clamped (value);
        return;
    }

    if (editing)
        acceptEditor();
    dragging = false;
}

void BWSliderBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || editing)
        return;

    const auto dy = (float) e.getDistanceFromDragStartY();
    const auto delta = (int) std::ceil (dy * (float) (range.getEnd() - range.getStart()) / dragSpan);
    const auto newValue = clamped (dragStartValue - delta);
    if (newValue == value)
        return;

    if (! moved)
        if (! listeners.call (*this, [this] (Listener& l) { l.valueCommitted (this); }))
            return;

    moved = true;
    value = newValue;
    if (! listeners.call (*this, [this] (Listener& l) { l.valueChanging (this); }))
        return;
    repaint();
}

void BWSliderBox::mouseUp (const juce::MouseEvent& e)
{
    const bool wasDragging = dragging;
    dragging = false;

    if (! wasDragging || editing || moved || e.eventComponent != this)
        return;

    const auto p = e.getEventRelativeTo (this).position;
    if (p.x >= 0.0f && p.x <= (float) up.getX() && p.y >= 0.0f && p.y <= (float) getHeight())
        openEditor();
}

void BWSliderBox::openEditor()
{
    editing = true;
    // Without a change message: the toolkit would echo a notified text back into the field a
    // message later, over a digit typed meanwhile. Nothing listens to the field's own changes.
    editor->setText (juce::String (value), false);
    editor->setVisible (true);
    editor->selectAll();
    editor->grabKeyboardFocus();
}

void BWSliderBox::acceptEditor()
{
    if (! editing)
        return;

    // Closed before anything is told, so a focus change on the way finds nothing to do.
    editing = false;
    editor->setVisible (false);
    commitIfChanged (BWSliderBoxLayout::parseTypedValue (editor->getText(), range));
}

void BWSliderBox::cancelEditor()
{
    if (! editing)
        return;

    editing = false;
    editor->setVisible (false);
}

void BWSliderBox::commitIfChanged (int newValue)
{
    if (newValue == value)
        return;

    value = newValue;
    juce::Component::SafePointer<BWSliderBox> alive (this);
    listeners.call (*this, [this] (Listener& l) { l.valueCommitted (this); });
    if (alive != nullptr)
        repaint();
}

void BWSliderBox::buttonClicked (juce::Button* button)
{
    if (button == &up)
        commitIfChanged (clamped (value + 1));
    else if (button == &down)
        commitIfChanged (clamped (value - 1));
}

//==============================================================================
void BWSliderBox::resized()
{
    const int W = getWidth(), H = getHeight();
    editor->setBounds (BWSliderBoxLayout::editorBounds (W, H));
    up.setBounds (BWSliderBoxLayout::upArrowBounds (W, H));
    down.setBounds (BWSliderBoxLayout::downArrowBounds (W, H));
    icon.setBounds (BWSliderBoxLayout::iconBounds (W, H, iconScale));

    const auto font = BWAssets::getBoldFont (0.35f * (float) juce::jmax (0, H));
    editor->setFont (font);
    editor->applyFontToAllText (font);
    const auto border = editor->getBorder();
    const auto topIndent = (editor->getHeight() - juce::roundToInt (font.getHeight()) - border.getTopAndBottom()) / 2;
    editor->setIndents (4, juce::jmax (0, topIndent));
}

void BWSliderBox::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;

    const auto w = (float) W, h = (float) H;
    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h);

    const auto area = BWSliderBoxLayout::numberArea (W, H, showArrows, title.isNotEmpty() || showIcon);
    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (0.35f * h));
    g.drawFittedText (juce::String (value), area.translated (0.0f, (float) (int) (0.03f * h)).toNearestInt(),
                      juce::Justification::centred, 1);

    if (title.isNotEmpty())
    {
        g.setColour (palette[25]);
        g.setFont (BWAssets::getExtraBoldFont ((float) titleFontPercent * h / 100.0f));
        g.drawFittedText (title, juce::Rectangle<float> (0.1f * w, 0.0f, 0.4f * w, h).toNearestInt(),
                          juce::Justification::centred, 1);
    }

    if (showIcon && icon.getToggleState())
    {
        const auto pill = BWSliderBoxLayout::togglePill (W, H);
        g.setColour (palette[25]);
        g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);
    }

    drawGradientOutline (g, w, h);
}
