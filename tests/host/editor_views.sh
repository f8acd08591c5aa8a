# The editor in a real host window: fresh state, collapse by the header's button and through the
# chunk, the settings overlay and its mask, the tempo field's editor, the resize corner, with
# captures of each state.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

check "fresh editor: 1024 x 768, no size request, palette probes" run_scenario "$scenarios/fresh.txt"

edit_chunk "$scratch/fresh.chunk" "$scratch/collapsed.chunk" collapsed 1
edit_chunk "$scratch/fresh.chunk" "$scratch/bounds-only.chunk" editorBounds "0 0 1000 750"
edit_chunk "$scratch/fresh.chunk" "$scratch/bounds-900.chunk" editorBounds "0 0 900 675"
# The first inversions attribute is the dice's: voice 2 (the second pair) off.
edit_chunk "$scratch/fresh.chunk" "$scratch/voice2-off.chunk" inversions "1;0;0;0;1;0;1;0;1;0"
check "collapse and expand through the chunk, reopen at the stored size" \
    run_scenario "$scenarios/collapse_restore.txt"
check "collapse and expand by the header's button, reopen at the stored size" \
    run_scenario "$scenarios/collapse_click.txt"
check "the settings overlay opens from the header and closes by its mask, its X or the button" \
    run_scenario "$scenarios/settings.txt"
check "the tempo field's editor keeps typed text on a click elsewhere and drops it on Escape" \
    run_scenario "$scenarios/tempo_field.txt"
check "the chord editor's pills, its scale menu, the voice masks and a velocity drag with its undo" \
    run_scenario "$scenarios/chord_editor.txt"
check "the resize corner asks for a 4:3 size and the chunk keeps it" run_scenario "$scenarios/resize_corner.txt"

finish
