#include "engine/BWScaleRecognizer.h"

bool BWScaleRecognizer::isSupported (const juce::URL&) const
{
    return false;
}

void BWScaleRecognizer::recognize (const juce::URL&)
{
    // Nothing can be recognised yet: the analysis ends as one that found too little.
    results.clear();
    busy.set (true, BWWriteFlags::notify);
    progress.set (0.0f, BWWriteFlags::notify);
    busy.set (false, BWWriteFlags::notify);
    failed.emit();
}
