#include "ui/shell/BWEditor.h"

#include "model/BWConstants.h"
#include "plugin/BWProcessor.h"

namespace
{
// Three parallel strokes in the bottom-right corner; otherwise the framework's corner, which
// resizes the editor through its constrainer.
class ResizableCorner : public juce::ResizableCornerComponent
{
public:
    using juce::ResizableCornerComponent::ResizableCornerComponent;

    void paint (juce::Graphics& g) override
    {
        const float w = (float) getWidth(), h = (float) getHeight();

        juce::Path strokes;
        strokes.startNewSubPath (0.0f, h);
        strokes.lineTo (w, 0.0f);
        strokes.startNewSubPath (0.33f * w, h);
        strokes.lineTo (w, 0.33f * h);
        strokes.startNewSubPath (0.66f * w, h);
        strokes.lineTo (w, 0.66f * h);

        g.setColour (palette[19]);
        g.strokePath (strokes, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }
};

constexpr int cornerSize = 18;
} // namespace

BWEditor::BWEditor (BWProcessor& p)
    : juce::AudioProcessorEditor (p),
      owner (p),
      mainView (std::make_unique<BWMainView> (p.manager))
{
    auto& manager = owner.manager;

    setOpaque (true);
    // Opening never animates: only later changes of the flag move the window.
    bind (manager.collapsed, &BWEditor::collapsedChanged, TriggerNotification::no);

    // The host may resize; the corner is installed below, after the limits, because setting
    // the limits would replace a corner already there with the framework's own.
    setResizable (true, false);

    // Only the stored width and height count; the position is the host's.
    const auto stored = manager.editorBounds.get();
    setSize (stored.getWidth(), stored.getHeight());

    getConstrainer()->setFixedAspectRatio (aspectRatio);
    // Also corrects a stored size of another shape or outside the limits; the corrected size
    // reaches resized and is stored.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    resizableCorner = std::make_unique<ResizableCorner> (this, getConstrainer());
    addAndMakeVisible (*resizableCorner);
    resizableCorner->setAlwaysOnTop (true);
    resizableCorner->setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);

    addAndMakeVisible (*mainView);
    mainView->setBounds (getLocalBounds());

    hostKeyboard = std::make_unique<BWHostKeyboard> (*this);

    // A host hands the plug-in's events over only in its idle, and only when the X
    // connection's socket has turned readable: events Xlib has already read would wait for
    // the host's next traffic.
    if (owner.wrapperType != juce::AudioProcessor::wrapperType_Undefined)
        queuedEvents = std::make_unique<BWQueuedEventPump>();
}

BWEditor::~BWEditor()
{
    endDragInProgress();
    hostKeyboard.reset();

    // Menus of the boxes open as children of the main view: close them while it still exists.
    juce::PopupMenu::dismissAllActiveMenus();

    // Closed during a slide: keep the size it was going to, not one on the way, so the editor
    // reopens at the size its collapsed flag names.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    if (animator.isAnimating (this))
    {
        animator.cancelAnimation (this, false);
        const juce::Rectangle<int> size (0, 0, slideTarget.getWidth(), slideTarget.getHeight());
        if (owner.manager.editorBounds.get() != size)
            owner.manager.editorBounds.set (size, BWWriteFlags::notify);
    }
    else
    {
        storeSize();
    }
    mainView.reset();

    // A host that closes the plug-in with the editor still open (effClose without
    // effEditClose) drops the framework's last hold on the host-driven event loop while the
    // window is torn down: the framework's own message thread starts again and its repaint
    // timer runs on the window being destroyed. Taking the window off the desktop here, while
    // the host's thread is still the message thread, ends that timer first. After
    // effEditClose the window goes a moment later anyway. The holder has already let go of
    // this editor when it deletes it, so it is remembered from when it took it.
    if (holder != nullptr && holder->isOnDesktop())
        holder->removeFromDesktop();

    for (auto* object : boundObjects)
        object->unbind (this);
    boundObjects.clear();
}

// Closed in the middle of a drag, the window goes before the button's release reaches it: the
// mouse source would keep the drag and take the first press in a reopened editor for its
// continuation, and that press would be lost. The drag ends here instead, so the pressed
// control sees its release (a held pad stops, a slider ends its drag), but the close is no
// click: the release lands outside the window, and a held button is let go of first, since a
// button counts any release after a press over it as a click.
void BWEditor::endDragInProgress()
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The holder has already let go of this editor when it deletes it: its window is the peer.
    auto* peer = holder != nullptr ? holder->getPeer() : getPeer();
    auto* dragged = source.getComponentUnderMouse();

    if (peer == nullptr || ! source.isDragging() || (dragged != this && ! isParentOf (dragged)))
        return;

    for (auto* c = dragged; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* button = dynamic_cast<juce::Button*> (c))
            button->setState (juce::Button::buttonNormal);

    // A pixel above and left of the window, in the window's coordinates.
    const juce::Point<float> outside (-1.0f, -1.0f);
    const auto released = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    peer->handleMouseEvent (source.getType(), outside, released,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    juce::ModifierKeys::currentModifiers = released;
}

void BWEditor::parentHierarchyChanged()
{
    if (auto* parent = getParentComponent())
        holder = parent;
}

void BWEditor::paint (juce::Graphics& g)
{
    g.fillAll (palette[0]);
}

void BWEditor::resized()
{
    if (mainView != nullptr)
        mainView->setBounds (0, 0, getWidth(), getHeight());

    storeSize();
}

void BWEditor::storeSize()
{
    const juce::Rectangle<int> size (0, 0, getWidth(), getHeight());
    auto& bounds = owner.manager.editorBounds;

    if (bounds.get() != size)
        bounds.set (size, BWWriteFlags::notify);
}

void BWEditor::collapsedChanged (bool collapsed)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // A slide still running ends at once where it was going.
    if (animator.isAnimating (this))
        animator.cancelAnimation (this, true);

    const auto target = collapsed ? juce::Rectangle<int> (getX(), getY(), collapsedWidth, collapsedHeight)
                                  : juce::Rectangle<int> (getX(), getY(), expandedWidth, expandedHeight);
    slideTarget = target;
    animator.animateComponent (this, target, 1.0f, resizeMilliseconds, false, 0.0, 0.0);
}
