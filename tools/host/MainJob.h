#pragma once

#include "VstHost.h"

#include <string>

// The main job: an eight-bar progression restored into the plug-in through its own chunk,
// played with the host transport running, written as a standard MIDI file and described one
// chord a line. Returns the process exit status.
int runMainJob (VstHost& host, const std::string& midiFilePath);
