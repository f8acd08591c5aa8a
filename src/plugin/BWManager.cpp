#include "plugin/BWManager.h"

BWManager::BWManager (BWProcessor& owner)
    : processor (owner),
      renderer (*this),
      dice (*this)
{
    sequencer.setUndoManager (&undoManager);

    renderer.bind();

    // Each runs once now; with no chord held, both only refresh the adapter's mirrors.
    bind (renderer.triggeredChord, &BWManager::onTriggeredChordChanged, TriggerNotification::yes);
    bind (renderer.playingChord, &BWManager::onPlayingChordChanged, TriggerNotification::yes);

    // Learned "Load Preset" controls load their slot's preset here, on the message thread,
    // with whatever the slot holds when the request is served.
    renderer.fastSlotQueue.setConsumer ([this] (int slot)
                                        {
                                            if (slot < 0 || slot >= BWPresetManager::numFastSlots)
                                                return;

                                            const auto id = presetManager.fastSlots[(std::size_t) slot];

                                            if (id.isNotEmpty())
                                                presetManager.loadPreset (id, 0);
                                        });
}

BWManager::~BWManager()
{
    // Every binding goes while all values still exist: the members are then destroyed in
    // reverse order without any callback into one already gone.
    for (auto* object : boundObjects)
        object->unbind (this);

    boundObjects.clear();
    renderer.unbindAll();
    // The queue outlives the preset library it loads into.
    renderer.fastSlotQueue.setConsumer (nullptr);
}

void BWManager::setRobotChordMode (BWChordMode mode)
{
    auto list = sequencer.robotChordsState.get();

    for (auto& chord : list)
        if (chord.lock == 0)
            chord.mode = mode;

    sequencer.robotChordsState.set (list, BWWriteFlags::notify);
}

void BWManager::onTriggeredChordChanged (const std::pair<bool, BWChord>& v)
{
    auto& adapter = dice.adapter;

    if (v.first && ! adapter.activeSources.empty()
        && *adapter.activeSources.rbegin() == BWChordConfigurationAdapter::selectedSource)
    {
        // A chord selected for editing takes the note just played as its own.
        const auto note = renderer.triggeredChord.get().second.note;
        const auto selector = adapter.selector.get();

        auto setNote = [&] (auto& listValue)
        {
            auto list = listValue.get();

            if (selector.index < 0 || selector.index >= (int) list.size())
                return;

            list[(size_t) selector.index].note = note;
            listValue.set (list, BWWriteFlags::recordAndNotify);
        };

        switch (selector.list)
        {
            case 0: setNote (sequencer.robotChordsState); break;
            case 1: setNote (sequencer.humanChordsState); break;
            case 2: setNote (sequencer.padsState); break;
            default: break;
        }

        return;
    }

    adapter.setSourceActive (BWChordConfigurationAdapter::triggeredSource, v.first);
}

void BWManager::onPlayingChordChanged (const std::pair<bool, BWChord>& v)
{
    dice.adapter.setSourceActive (BWChordConfigurationAdapter::playingSource, v.first);
}

bool BWManager::takeLatchedPopup() noexcept
{
    return std::exchange (popupLatch.latched, false);
}

//==============================================================================
BWManager::PopupLatch::PopupLatch (BWPopupSignal& s)
    : signal (s)
{
    bind (signal, [this] (BWPopupType kind, const juce::String&, const std::function<void (int)>&)
          {
              // This latch is the only receiver while no main view is open.
              if (kind == BWPopupType::presetSystemFailed && signal.getNumListenerEntries() <= 1)
                  latched = true;
          });
}
