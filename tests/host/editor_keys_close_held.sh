# The editor closed in a real host window in the middle of a press or a drag leaves no drag
# behind: the first press in the reopened editor acts; it clicks no button held at the close,
# and a held pad still ends its notes.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"
source "$(dirname "${BASH_SOURCE[0]}")/keys.bash"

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
        echo "await-probe 512 66 373664 0"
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
        echo "await-chunk-differs before_$name.chunk"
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
