#pragma once

#include <string>

// Runs a scenario file against the plug-in's editor in a real X window (see Scenario.cpp for
// the commands). Returns the process exit status: 0 when every line passed.
struct ScenarioOptions
{
    std::string plugin;
    std::string file;
    bool blockThread = false; // play notes through processReplacing on a second thread meanwhile
    bool quietBlocks = false; // the block thread sends no notes of its own
    bool keepLoaded = false;  // leave the library mapped at exit, so leak stacks stay readable
    bool windowManager = false; // a window manager runs: wait for it, and make managed host windows
    bool focusOnTopLevel = false; // the host windows keep the X input focus on themselves, not on a focus child
};

int runScenario (const ScenarioOptions& options);
