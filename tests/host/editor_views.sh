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
check "the settings overlay's MIDI lists: Clear, Reset and a number chosen from a row's menu" \
    run_scenario "$scenarios/settings_lists.txt"
check "the settings overlay's voice selector drag and keyboard mode reach the chunk" \
    run_scenario "$scenarios/settings_panel.txt"
check "the tempo field's editor keeps typed text on a click elsewhere and drops it on Escape" \
    run_scenario "$scenarios/tempo_field.txt"
check "the chord editor's pills, its scale menu, the voice masks and a velocity drag with its undo" \
    run_scenario "$scenarios/chord_editor.txt"
check "the preset bar's name opens the library with its preset list" run_scenario "$scenarios/library_list.txt"
check "the resize corner asks for a 4:3 size and the chunk keeps it" run_scenario "$scenarios/resize_corner.txt"
edit_chunk "$scratch/collapsed.chunk" "$scratch/collapsed-bend.chunk" bendSettingsVisible 1
check "a chunk that collapses the editor and shows the fluid editor leaves it on the collapsed layout" \
    run_scenario "$scenarios/collapse_slide.txt"
check "a content scale sent after opening paints the whole window, and back at 1" \
    run_scenario "$scenarios/content_scale.txt"

# The sequencer on and playing on its own transport, its range one step wide.
edit_chunk "$scratch/fresh.chunk" "$scratch/seq_on.chunk" enabled 1
edit_chunk "$scratch/seq_on.chunk" "$scratch/seq_on.chunk" syncToHost 0
set_chords "$scratch/seq_on.chunk" "$scratch/seq_on.chunk" RobotChordsState 0:4:60:1 12:4 16:4 24:8
set_chords "$scratch/seq_on.chunk" "$scratch/seq_on.chunk" HumanChordsState 12:8 20:4
edit_chunk "$scratch/seq_on.chunk" "$scratch/seq_grid_a.chunk" activeRangeMin 5
edit_chunk "$scratch/seq_grid_a.chunk" "$scratch/seq_grid_a.chunk" activeRangeMax 5
edit_chunk "$scratch/seq_on.chunk" "$scratch/seq_grid_b.chunk" activeRangeMin 9
edit_chunk "$scratch/seq_grid_b.chunk" "$scratch/seq_grid_b.chunk" activeRangeMax 9
check "the step grid's marker follows the playing step and leaves no trail" \
    run_scenario "$scenarios/seq_grid.txt" --block-thread
check "with the sequencer off the mask names the chord being played" \
    run_scenario "$scenarios/seq_mask.txt" --block-thread
check "the keyboard strip: preset slots slide in, a held key lights and ends, also when the editor closes" \
    run_scenario "$scenarios/keyboard.txt" --block-thread quiet
set_chords "$scratch/fresh.chunk" "$scratch/human.chunk" HumanChordsState 0:8:60 8:8:65
set_chords "$scratch/human.chunk" "$scratch/pads.chunk" PadsState 0:1:60 9:1:64
check "DRAG SEQ and DRAG CHORD drop the exported file on a target and nothing elsewhere; a held pad sounds and ends" \
    run_scenario "$scenarios/pads.txt" --block-thread

edit_chunk "$scratch/fresh.chunk" "$scratch/seq_enabled.chunk" enabled 1
edit_chunk "$scratch/seq_enabled.chunk" "$scratch/seq_play.chunk" syncToHost 0
set_chords "$scratch/seq_enabled.chunk" "$scratch/seq_shift.chunk" RobotChordsState 0:4 8:4 16:4 24:4
set_chords "$scratch/seq_shift.chunk" "$scratch/seq_shift.chunk" HumanChordsState 2:4 6:4
check "the OFF/ON switch turns the sequencer off and the mask covers the grid" \
    run_scenario "$scenarios/seq_off.txt" --block-thread
check "the steps box takes a typed count on Return and on a press elsewhere" \
    run_scenario "$scenarios/seq_steps.txt" --block-thread
check "the range slider's end dragged while the sequence plays" \
    run_scenario "$scenarios/seq_range.txt" --block-thread
check "the right arrow shifts both chord lists" run_scenario "$scenarios/seq_shift.txt" --block-thread

check "the note and rhythmic presets overlays open from the sequencer panel's toggles" \
    run_scenario "$scenarios/presets_panels.txt"

write_scale_midi "$scratch/scale.mid"
check "a MIDI scale dropped from the desktop opens the recogniser; its second proposal sets the key, one undo restores it" \
    run_scenario "$scenarios/recognizer.txt"
check "the library slides in from the preset name, shows its save form from the save icon and closes" \
    run_scenario "$scenarios/library.txt"
check "the arpeggiator/time switch and SYNC choose the tab, and Undo brings the last mode back" \
    run_scenario "$scenarios/chord_editor_arp.txt"
finish
