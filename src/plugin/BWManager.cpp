#include "plugin/BWManager.h"

BWManager::BWManager (BWProcessor& owner)
    : processor (owner),
      renderer (*this),
      dice (*this)
{
    sequencer.setUndoManager (&undoManager);

    renderer.bind();
}

BWManager::~BWManager()
{
    // The renderer is bound to members destroyed before it.
    renderer.unbindAll();
}

void BWManager::setRobotChordMode (BWChordMode mode)
{
    auto list = sequencer.robotChordsState.get();

    for (auto& chord : list)
        if (chord.lock == 0)
            chord.mode = mode;

    sequencer.robotChordsState.set (list, BWWriteFlags::notify);
}
