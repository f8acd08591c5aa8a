#include "ui/chord_editor/BWInversionsEditor.h"

BWInversionsEditor::BWInversionsEditor (BWDice& d)
    : BWChordConfigurationTabCommon ("VOICES"), dice (d)
{
}

BWInversionsEditor::~BWInversionsEditor() = default;

void BWInversionsEditor::resized()
{
    layoutCommonControls (getLocalBounds().toFloat());
}
