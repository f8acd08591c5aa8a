# The editor reviewed in the host window at the sizes a host may give it: every state a musician
# reaches (overlays, tabs, panels, open drop-downs) captured as host_review_<state>_<size>.png,
# each capture checked at the anchor points of tests/host/review_anchors.txt, where only one
# region's background shows. A size is reached as a host reaches it: a chunk whose stored
# bounds are that size, loaded before the editor opens.
#
# TUNEHIVE_REVIEW_SIZES picks the sizes (default 1024x768; scripts/review.sh sets all four).
# The clicks and anchors are written once, in the coordinates of the 1024 x 768 window, and
# scaled to each size: the views lay themselves out in proportions of the window.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

sizes="${TUNEHIVE_REVIEW_SIZES:-1024x768}"
anchors="$(dirname "${BASH_SOURCE[0]}")/review_anchors.txt"

seed_pack_library

cat >"$scratch/fresh_save.txt" <<'EOF'
open
idle 300
save-chunk fresh.chunk
close
EOF
check "the fresh chunk is saved" run_scenario "$scratch/fresh_save.txt"

# The chunks the states start from, at 1024 x 768; each is given each size's bounds below.
base="$scratch/fresh.chunk"
edit_chunk "$base" "$scratch/seq_on.chunk" enabled 1
edit_chunk "$scratch/seq_on.chunk" "$scratch/seq_on.chunk" syncToHost 0
set_chords "$scratch/seq_on.chunk" "$scratch/seq_on.chunk" RobotChordsState 0:4:60:1 12:4 16:4 24:8
set_chords "$scratch/seq_on.chunk" "$scratch/seq_on.chunk" HumanChordsState 12:8 20:4
edit_chunk "$base" "$scratch/fluid.chunk" bendSettingsVisible 1
cp "$base" "$scratch/fresh_base.chunk"
write_scale_midi "$scratch/scale.mid"

# One state a line: NAME | CHUNK | ACTIONS | BEFORE CLOSING | WHERE
#   ACTIONS and BEFORE CLOSING are scenario lines separated by ';', in 1024 x 768 coordinates;
#   WHERE is "all" (every size), "menus" (the drop-downs, at 1024 x 768 and 820 x 615 only:
#   at the smaller sizes a menu's rows are too small to be judged) or "expanded" (from 1024 x
#   768 only: the collapse button toggles between the collapsed 820 x 615 and the expanded
#   1024 x 768 whatever size the editor had, so the collapsed editor is one picture) or "rows"
#   (not at 256 x 192: the library's rows are 5 % of its height in whole pixels, 8 px there,
#   so a scaled click lands a row or two away from the one it names).
# The block thread plays chords throughout, so the mask names a chord and keys light.
# Each state is captured once its anchors show: every anchor is a background its state keeps,
# so waiting for it hides no fault. An action whose end no anchor shows waits for a pixel of its
# own: a slide's end where the panel arrives last (the library's title band at (8, 140), the
# settings field at (620, 300), the recogniser's right edge at (1012, 700), the about box's
# lower edge at (512, 755), a presets panel's top at (30, 485)), SYNC's pill at (1016, 213), the
# selected chord's outline at (450, 525). Two pauses stay, for the time they give: the sequence
# plays a while before its capture, and the block thread plays a chord for the mask to name.
# The steps before closing wait for nothing: the editor closes after them whatever they did.
# While the block thread's chord sounds the chord editor shows that chord, and an edit made
# there then changes nothing; the states that edit the chord editor open with the input off and
# every note ended, and switch it on again after closing.
# A chord selected in the sequencer stays selected after the editor closes and another chunk
# loads, and a click on it deselects it: the chord states deselect it before closing.
quiet_states=" dice_time_sync dice_arp dice_arp_sync chord_time chord_time_sync chord_arp menu_arp_rate "
states() {
    cat <<'EOF'
main_seq_playing   | seq_on     | click 279 30; idle 800                                                                                                                                            | click 279 30; idle 200                                                 | all
main_seq_off       | fresh_base | idle 900                                                                                                                                                          |                                                                        | all
main_pads          | fresh_base | click 988 405                                                                                                                                                     | click 988 405; idle 500                                                | all
fluid_editor       | fluid      |                                                                                                                                                                   |                                                                        | all
keyboard_slots     | fresh_base | click 74 725; await-probe 164 725 242442 8                                                                                                                  | click 74 725; idle 400                                                 | all
keyboard_no_slots  | fresh_base | click 74 725; await-probe 164 725 242442 8; click 74 725; await-probe 176 745 3a386b 8                                                                |                                                                        | all
dice_time          | seq_on     |                                                                                                                                                                   |                                                                        | all
dice_time_sync     | seq_on     | click 1001 213; await-probe 1016 213 296875 4                                                                                                               |                                                                        | all
dice_arp           | seq_on     | click 921 185; await-probe 1016 213 373664 4                                                                                                                |                                                                        | all
dice_arp_sync      | seq_on     | click 1001 213; await-probe 1016 213 296875 4; click 921 185; await-probe 1016 213 373664 4                                                           |                                                                        | all
chord_time         | seq_on     | click 440 531; await-probe 450 525 ffffff 16                                                                                                                | click 440 531; await-probe 450 525 ff4576 16                     | all
chord_time_sync    | seq_on     | click 440 531; await-probe 450 525 ffffff 16; click 1001 213; await-probe 1016 213 296875 4                                                           | click 440 531; await-probe 450 525 ff4576 16                     | all
chord_arp          | seq_on     | click 440 531; await-probe 450 525 ffffff 16; click 921 185; await-probe 1016 213 373664 4                                                            | click 440 531; await-probe 450 525 ff4576 16                     | all
settings           | fresh_base | click 937 30; await-probe 620 300 272549 4                                                                                                                  | click 937 30; idle 600                                                 | all
library            | fresh_base | click 513 30; await-probe 8 140 4e4d7c 8                                                                                                                    | click 984 100; idle 600                                                | all
library_save       | fresh_base | click 666 30; await-probe 8 140 4e4d7c 8                                                                                                                    | click 984 100; idle 600                                                | all
library_pack_cover | fresh_base | click 513 30; await-probe 8 140 4e4d7c 8; click 105 397                                                                                                     | click 984 100; idle 600                                                | rows
library_new_pack   | fresh_base | click 513 30; await-probe 8 140 4e4d7c 8; click 105 431                                                                                                     | click 984 100; idle 600                                                | rows
about              | fresh_base | click 95 30; await-probe 512 755 373664 4                                                                                                                   | click 95 30; idle 600                                                  | all
recognizer_ready   | fresh_base | click 185 91; await-probe 1012 700 373664 0                                                                                                                 | click 988 82; idle 600                                                 | all
recognizer_results | fresh_base | drop scale.mid 512 400; await-probe 1012 700 373664 0                                                                                                       | click 512 405; idle 600                                                | all
note_presets       | seq_on     | click 643 451; await-probe 30 485 242442 4                                                                                                                  |                                                                        | all
rhythmic_presets   | seq_on     | click 844 403; await-probe 30 485 242442 4                                                                                                                  |                                                                        | all
collapsed          | fresh_base | click 978 30; await-chunk editorBounds="0 0 820 615"                                                                                                        | click 978 30; idle 1500                                                | expanded
menu_root          | fresh_base | click 110 91                                                                                                                                                      | key Escape; idle 200                                                   | menus
menu_scale         | fresh_base | click 339 91                                                                                                                                                      | key Escape; idle 200                                                   | menus
menu_octave        | fresh_base | click 657 91                                                                                                                                                      | key Escape; idle 200                                                   | menus
menu_chord         | fresh_base | click 888 91                                                                                                                                                      | key Escape; idle 200                                                   | menus
menu_arp_rate      | seq_on     | click 921 185; await-probe 1016 213 373664 4; click 808 295                                                                                                 | key Escape; idle 200                                                   | menus
menu_note_length   | seq_on     | click 253 450                                                                                                                                                     | key Escape; idle 200                                                   | menus
menu_channel       | fresh_base | click 937 30; await-probe 620 300 272549 4; click 811 141                                                                                                   | key Escape; idle 200; click 937 30; idle 600                           | menus
menu_output        | fresh_base | click 937 30; await-probe 620 300 272549 4; click 863 194                                                                                                   | key Escape; idle 200; click 937 30; idle 600                           | menus
menu_mapping       | fresh_base | click 937 30; await-probe 620 300 272549 4; click 955 326                                                                                                   | key Escape; idle 200; click 937 30; idle 600                           | menus
menu_genre         | fresh_base | click 513 30; await-probe 8 140 4e4d7c 8; click 675 99                                                                                                      | key Escape; idle 200; click 984 100; idle 600                          | menus
menu_save_tag      | fresh_base | click 666 30; await-probe 8 140 4e4d7c 8; await-probe 400 140 151527 8; click 548 219                                                                 | key Escape; idle 200; click 984 100; idle 600                          | menus
menu_fast_slot     | fresh_base | click 666 30; await-probe 8 140 4e4d7c 8; await-probe 400 140 151527 8; click 883 302                                                                 | key Escape; idle 200; click 984 100; idle 600                          | menus
menu_preset_tag    | fresh_base | click 513 30; await-probe 8 140 4e4d7c 8; click 83 261; await-probe 51 261 eeeeee 8; click 992 157; await-probe 620 232 2b2d4d 4; click 493 197 | key Escape; idle 200; click 992 157; idle 400; click 984 100; idle 600 | menus
EOF
}

# scale_line W H LINE: a scenario line with its window coordinates taken from 1024 x 768 to
# W x H, rounded to the nearest pixel.
scale_lines() {
    awk -v W="$1" -v H="$2" '
        function sx(v) { return int(v * W / 1024 + 0.5) }
        function sy(v) { return int(v * H / 768 + 0.5) }
        {
            if ($1 == "click" || $1 == "press" || $1 == "move") { $2 = sx($2); $3 = sy($3) }
            else if ($1 == "drag") { $2 = sx($2); $3 = sy($3); $4 = sx($4); $5 = sy($5) }
            else if ($1 == "drop") { $3 = sx($3); $4 = sy($4) }
            else if ($1 == "probe" || $1 == "await-probe") { $2 = sx($2); $3 = sy($3) }
            print
        }'
}

# The probes of one state: each region the anchor table names for it, each of that region's
# points once.
state_probes() {
    awk -v state="$1" '
        /^[ \t]*(#|$)/ { next }
        $1 == "region" { points[$2] = points[$2] sprintf("await-probe %s %s %s %s\n", $3, $4, $5, $6); next }
        $1 == "state" && $2 == state { for (i = 3; i <= NF; ++i) regions[$i] = 1; found = 1 }
        END {
            if (!found) { print "no anchors for " state > "/dev/stderr"; exit 1 }
            for (r in regions) {
                if (!(r in points)) { print "no region " r > "/dev/stderr"; exit 1 }
                printf "%s", points[r]
            }
        }' "$anchors"
}

# review_scenario W H: the scenario that opens the editor at W x H once per state.
review_scenario() {
    local w="$1" h="$2" name chunk actions closing where
    while IFS='|' read -r name chunk actions closing where; do
        name="$(echo $name)"; chunk="$(echo $chunk)"; where="$(echo $where)"
        if { [ "$where" = menus ] && [ "$w" -ne 1024 ] && [ "$w" -ne 820 ]; } \
            || { [ "$where" = expanded ] && [ "$w" -ne 1024 ]; } \
            || { [ "$where" = rows ] && [ "$w" -eq 256 ]; }; then
            continue
        fi
        edit_chunk "$scratch/$chunk.chunk" "$scratch/${chunk}_${w}x${h}.chunk" editorBounds "0 0 $w $h"
        # The collapsed editor is 820 x 615, and so are its probes and its button to expand.
        local pw="$w" ph="$h"
        if [ "$name" = collapsed ]; then
            pw=820; ph=615
        fi
        echo "# $name"
        local quiet=
        if [[ "$quiet_states" == *" $name "* ]]; then
            quiet=1
            echo "block-input off"
            echo "expect-all-ended"
        fi
        echo "load-chunk ${chunk}_${w}x${h}.chunk"
        echo "open"
        echo "expect-rect $w $h"
        echo "await-probe 512 66 373664 0" | scale_lines "$w" "$h"
        tr ';' '\n' <<<"$actions" | sed 's/^ *//; s/ *$//; /^$/d' | scale_lines "$w" "$h"
        state_probes "$name" | scale_lines "$pw" "$ph"
        echo "capture host_review_${name}_${w}x${h}"
        tr ';' '\n' <<<"$closing" | sed 's/^ *//; s/ *$//; /^$/d' | scale_lines "$pw" "$ph"
        echo "close"
        if [ -n "$quiet" ]; then
            echo "block-input on"
        fi
    done < <(states)
}

for size in $sizes; do
    w="${size%x*}"; h="${size#*x}"
    review_scenario "$w" "$h" >"$scratch/review_$size.txt"
    check "every state at $size captured, its anchors showing their regions' backgrounds" \
        run_scenario "$scratch/review_$size.txt" --block-thread
done

# Stored bounds out of range: the editor corrects them before it opens, and opens without a
# crash. The larger one does not fit the screen, so it is neither captured nor probed.
edit_chunk "$base" "$scratch/zero.chunk" editorBounds "0 0 0 0"
edit_chunk "$base" "$scratch/huge.chunk" editorBounds "0 0 99999 99999"
cat >"$scratch/review_bad_bounds.txt" <<'EOF'
load-chunk zero.chunk
open
expect-rect 256 192
idle 400
expect-size 256 192
capture host_review_zero_bounds_256x192
close
load-chunk huge.chunk
open
expect-rect 3072 2304
idle 400
close
EOF
check "stored bounds 0 0 0 0 open at 256 x 192 and 0 0 99999 99999 at 3072 x 2304" \
    run_scenario "$scratch/review_bad_bounds.txt"
finish
