#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The plug-in's state chunk `chunk` with its sequencer playing sixteen chords on the host's
// transport; empty where the chunk cannot be read.
std::vector<std::uint8_t> sequencingState (const void* chunk, std::size_t size);
