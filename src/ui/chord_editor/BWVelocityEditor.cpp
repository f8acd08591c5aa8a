/*
 * Builds the velocity tab's frame titled "VELOCITY" and lays out only its common controls.
 */
#include "ui/chord_editor/BWVelocityEditor.h"

BWVelocityEditor::BWVelocityEditor (BWDice& d)
    : BWChordConfigurationTabCommon ("VELOCITY"), dice (d)
{
}

BWVelocityEditor::~BWVelocityEditor() = default;

void BWVelocityEditor::resized()
{
    layoutCommonControls (getLocalBounds().toFloat());
}
