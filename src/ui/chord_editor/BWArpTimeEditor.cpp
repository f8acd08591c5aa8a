#include "ui/chord_editor/BWArpTimeEditor.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWArpTimeEditor::BWArpTimeEditor (BWDice& d) : dice (d)
{
}

BWArpTimeEditor::~BWArpTimeEditor() = default;

void BWArpTimeEditor::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWArpTimeEditor", palette[7]);
}
