# Keys after a click in a real host window. A musician clicks a control in the plug-in and then
# presses Return, space or an arrow key meant for the host: nothing in the plug-in changes, and
# the X input focus stays where the host left it.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"
source "$(dirname "${BASH_SOURCE[0]}")/keys.bash"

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
        echo "await-probe 512 66 373664 0"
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
finish
