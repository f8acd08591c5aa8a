# Two editors in real host windows: a click in one ends the edit of a field in the other and
# takes its typed value, with and without a window manager.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"
source "$(dirname "${BASH_SOURCE[0]}")/keys.bash"

# Two editors: a click on a control in instance B ends the edit of a field in instance A and
# takes its typed value, also when the click opens a menu, and what is typed next does not
# reach A's field; with and without a window manager. One case a line: what|the lines that edit
# in A|the lines in B (the second instance's window is at x 1100: voice 3's toggle at
# (1216, 279), the SCALE box at (1195, 91); a menu takes no release within a quarter second of
# opening, so its item is clicked 300 ms after it shows)|the lines that check A's value.
two="
the save form's name field|click 666 30;await-probe 8 140 4e4d7c 8;await-probe 400 140 151527 8;click 915 194;await-focus plugin;key BackSpace 11;type Ab|click 1216 279;idle 300;type 5cd|click 915 194;await-focus plugin;key Return;await-chunk loaded-preset=\"UAb\"
the tempo field|click 367 30;await-chunk syncToHost=\"0\";click 319 30;await-focus plugin;key 9;key 0|click 1216 279;idle 300;type 5cd|expect-chunk bpm=\"90.0\"
the tempo field, B's click opening a menu|click 367 30;await-chunk syncToHost=\"0\";click 319 30;await-focus plugin;key 9;key 0|click 1195 91;await-probe 90 437 2b2850 4;idle 300;click 1175 181;await-probe 90 437 1d1d36 4|await-probe 331 30 e8e8ec 24;expect-chunk bpm=\"90.0\"
the steps box|click 244 403;await-chunk <Sequencer enabled=\"1\";click 126 450;await-focus plugin;key 1;key 2|click 1216 279;idle 300;type 5cd|expect-chunk steps=\"12\"
"
run=0
for wm in "" under_window_manager; do
    while IFS='|' read -r what edit other verify; do
        [ -n "$what" ] || continue
        run=$((run + 1))
        file="$scratch/two_${run}.txt"
        {
            echo "open"
            echo "await-probe 512 66 373664 0"
            echo "second instance"
            echo "open"
            echo "await-probe 512 66 373664 0"
            echo "instance 1"
            echo "$edit" | tr ';' '\n'
            echo "idle 300"
            echo "instance 2"
            echo "$other" | tr ';' '\n'
            echo "idle 300"
            echo "instance 1"
            echo "$verify" | tr ';' '\n'
            echo "close"
            echo "instance 2"
            echo "close"
        } >"$file"
        check "${wm:+under a window manager: }two editors: $what being edited in A, a click in B takes A's value; typed keys leave it" \
            $wm run_scenario "$file"
    done <<<"$two"
done
finish
