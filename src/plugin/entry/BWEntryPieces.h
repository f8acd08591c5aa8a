#pragma once

// Blocks handed to the client: in pieces where the host's block is longer than the channels it
// goes into, or left out with their events kept for the next, and the time of a piece.

#include "BWEntryGuard.h"

namespace bwentry
{
// The longest piece of a block rendered into the guard's own channels.
constexpr int ownChannelLength = 16384;

// True where the client would take a channel of its own: an output pointer is NULL or the
// same as an earlier one.
bool needsOwnChannels (const Guard& g, float* const* outputs) noexcept;

// One block of the host's: handed to the client with the events kept for it, in pieces where
// it is longer than the channels it goes into, or left out, its events kept for the next.
// The plug-in's outputs are silent: where it renders into the guard's own channels, the host's
// outputs are only cleared.
template <typename Sample>
void render (Guard& g, AEffect* effect, float** inputs, Sample** outputs, int sampleFrames, float** channels, int pieceLength);

// The time of the piece being rendered, where a block is handed over in pieces: the host
// answers with the time of the block's start. A host that gives no tempo moves the piece's
// place in quarter notes on at the pace of its last block; where that is not known either, the
// piece claims no place in quarter notes.
VstIntPtr timeOfPiece (Guard& g, VstIntPtr hostTime) noexcept;
} // namespace bwentry
