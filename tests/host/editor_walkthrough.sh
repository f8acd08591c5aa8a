# A new user's first session in the host window, on a fresh data folder with the block thread
# quiet: open, roll the dice, edit a chord and undo it, play the sequence on the host's
# transport, store and play a pad, save and load a preset, export the sequence by dragging it
# out, and recognise a dropped MIDI file. The scenario checks each step as it goes; what only
# the files can show is checked here afterwards: the preset file, the step marker's move
# between two captures, and the exported file read by an independent reader.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

write_scale_midi "$scratch/scale.mid"
log="$scratch/walkthrough.txt.log"
check "the walkthrough, from opening the editor to recognising a dropped file" \
    run_scenario "$scenarios/walkthrough.txt" --block-thread quiet

preset_saved() {
    local file
    file="$(find "$XDG_DATA_HOME" -path '*/Presets/User/Tour 1.bwp' -print -quit)"
    [ -n "$file" ] && grep -q 't0="1"' "$file"
}
check "the saved preset is Presets/User/Tour 1.bwp in the data folder, tagged with the chosen genre" \
    preset_saved

check "the step marker moved while the transport played" \
    marker_moved "$TUNEHIVE_SCREENSHOT_DIR/walk_04_sequence.png" "$TUNEHIVE_SCREENSHOT_DIR/walk_04_sequence_moved.png"

# The exported file named by the tool's drop target (both drags name one file a minute).
export_matches_chunk() {
    local file
    file="$(sed -n 's|^dropped  *\(.*/tunehive_[^/]*\.mid\)$|\1|p' "$log" | tail -n 1)"
    [ -n "$file" ] || { echo "no exported file in the log"; return 1; }
    midi_export_matches "$file" "$scratch/walk_export.chunk"
}
check "the exported sequence reads as type 0 at 960 ticks a quarter with the robot chords' note-ons" \
    export_matches_chunk

finish
