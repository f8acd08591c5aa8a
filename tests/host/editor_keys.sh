# Keys and mouse state in a real host window. A musician clicks a control in the plug-in and
# then presses Return, space or an arrow key meant for the host: nothing in the plug-in changes,
# and the X input focus stays where the host left it; a text field being edited still takes
# its keys, and the preset list its arrows, Return and Delete. Closing the editor in the
# middle of a drag leaves no drag behind: the first press in the reopened editor acts; it
# clicks no button held at the close, and a held pad still ends its notes.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

"$host" --blocks 0 --save-chunk "$scratch/fresh.chunk" "$plugin" >/dev/null 2>&1
edit_chunk "$scratch/fresh.chunk" "$scratch/seq_on.chunk" enabled 1

# One case a line: chunk|what|the lines that click it (separated by ;). Coordinates are the
# 1024 x 768 window's: the chord editor band at y 71..376, the sequencer panel below it.
cases="
fresh|the sequencer's OFF/ON switch|click 244 403
fresh|the sequencer's dice with the sequencer off|click 39 410
fresh|voice 3's toggle|click 116 279
fresh|an empty spot of the velocity tab|click 470 184
fresh|a bar of the velocity tab|click 520 290
fresh|an empty spot of the timing tab|click 800 184
fresh|a bar of the timing tab|click 860 290
fresh|the INVERT box|click 240 184
fresh|a dim voice row|click 200 221
fresh|the big dice|click 511 128
seq_on|the Q box, its menu closed by Escape|click 222 451;idle 500;key Escape
"

while IFS='|' read -r chunk what clicks; do
    [ -n "$chunk" ] || continue
    file="$scratch/keys_$(echo "$what" | tr -c 'a-zA-Z0-9\n' '_').txt"
    {
        echo "load-chunk $chunk.chunk"
        echo "open"
        echo "idle 400"
        echo "$clicks" | tr ';' '\n'
        echo "idle 300"
        echo "save-chunk clicked.chunk"
        echo "key Return"
        echo "idle 200"
        echo "key space"
        echo "idle 200"
        echo "key Right"
        echo "idle 300"
        echo "expect-chunk-same clicked.chunk"
        echo "expect-focus kept"
        echo "close"
    } >"$file"
    check "Return, space and Right after a click on $what change nothing; the host keeps the focus" \
        run_scenario "$file"
done <<<"$cases"

check "the save form's name field takes typed keys, and Return saves" run_scenario "$scenarios/keys_text_field.txt"

# The preset list: Delete deletes the row the arrow keys selected, not the one clicked. Eight
# user presets in a data folder of their own, so the one saved above does not shift the rows.
only_preset_5_deleted() {
    local -x XDG_DATA_HOME="$scratch/list-data"
    local user="$XDG_DATA_HOME/Brindlewick/Tunehive/Presets/User" i
    mkdir -p "$user"
    for i in 1 2 3 4 5 6 7 8; do
        cp "$(dirname "${BASH_SOURCE[0]}")/../plugin/fixtures/default-preset.bwp" "$user/Preset $i.bwp"
    done
    run_scenario "$scenarios/keys_preset_list.txt" || return 1
    for i in 1 2 3 4 6 7 8; do
        [ -e "$user/Preset $i.bwp" ] || { echo "Preset $i.bwp was deleted"; return 1; }
    done
    [ ! -e "$user/Preset 5.bwp" ] || { echo "Preset 5.bwp is still there"; return 1; }
}
check "the preset list: a click on row 2, Down three times, Return, Delete and Yes delete row 5 alone" \
    only_preset_5_deleted

# Closed while a button is held: the press ends without a click. One case a line:
# what|name|X Y of the button. Each starts from the sequencer on, which every one of them
# changes when clicked; the click after reopening shows that the point hits the button.
held="
the next-preset arrow|next_preset|595 30
RESET|reset|819 30
the big dice|big_dice|511 128
the sequencer's OFF/ON switch|seq_switch|244 403
"
while IFS='|' read -r what name point; do
    [ -n "$what" ] || continue
    file="$scratch/close_held_$name.txt"
    {
        echo "load-chunk seq_on.chunk"
        echo "open"
        echo "idle 400"
        echo "save-chunk before_$name.chunk"
        echo "press $point"
        echo "idle 200"
        echo "capture host_close_held_$name"
        echo "close"
        echo "release"
        echo "idle 200"
        echo "open"
        echo "idle 400"
        echo "expect-chunk-same before_$name.chunk"
        echo "click $point"
        echo "idle 300"
        echo "expect-chunk-differs before_$name.chunk"
        echo "close"
    } >"$file"
    check "closed while $what is held: the state is unchanged, and a click after reopening acts" \
        run_scenario "$file"
done <<<"$held"

set_chords "$scratch/fresh.chunk" "$scratch/pads.chunk" PadsState 0:1:60 9:1:64
check "closed in the middle of a slider drag: after reopening, one click on ON switches the sequencer on" \
    run_scenario "$scenarios/keys_close_mid_drag.txt"
check "closed in the middle of a slider drag: after reopening, a pad pressed first sounds and ends" \
    run_scenario "$scenarios/keys_close_mid_drag_pad.txt" --block-thread quiet
check "closed while a pad is held: its notes end" \
    run_scenario "$scenarios/keys_close_held_pad.txt" --block-thread quiet
finish
