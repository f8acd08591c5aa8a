# Keys handed back in a real host window: once a field, a list or a message lets the keys go,
# the X input focus is on the host's window again and the next keys reach the host, with and
# without a window manager.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"
source "$(dirname "${BASH_SOURCE[0]}")/keys.bash"

# The host has its keys back once the plug-in lets them go: the X input focus is on the host
# window's own focus child again and the next keys reach the host, with and without a window
# manager. One case a line: what|the lines that give a component the keys and end its use.
# Each runs on a data folder of its own holding one user preset, "Preset 1", and a folder where
# the preset "Blocked" would be written, so that saving it fails with a message.
# The pause after opening is the time in which the plug-in must not take the focus; a menu's
# item is clicked a pause after the menu shows, since a menu takes no release within a quarter
# second of opening.
returned="
the save form's name field and Return|click 666 30;await-probe 8 140 4e4d7c 8;await-probe 400 140 151527 8;click 915 194;await-focus plugin;key BackSpace 11;type Back 1;key Return;await-chunk loaded-preset=\"UBack 1\"
the tempo field and a click beside it|click 367 30;await-chunk syncToHost=\"0\";click 319 30;await-focus plugin;key 9;key 0;click 200 200;idle 300;expect-chunk bpm=\"90.0\"
a row of the category list and the library closed|click 513 30;await-probe 8 140 4e4d7c 8;click 83 261;await-focus plugin;click 984 100;await-probe 1015 300 373664 4
a message raised by the save form's SAVE button and answered|click 666 30;await-probe 8 140 4e4d7c 8;await-probe 400 140 151527 8;click 915 194;await-focus plugin;key BackSpace 11;type Blocked;click 700 247;await-probe 300 340 4e4d7c 4;capture host_keys_save_failed;await-focus plugin;key Escape;await-probe 300 340 1d1d36 4
the tempo field ended by Return once the host dialog it took the focus from has gone|click 367 30;await-chunk syncToHost=\"0\";dialog open 1100 400;click 319 30;await-focus plugin;dialog close;key 9;key 5;key Return;await-chunk bpm=\"95.0\";await-focus host
88 typed into the tempo field and a click on the SCALE box: 88 taken and the field closed as its menu opens, an item chosen|click 367 30;await-chunk syncToHost=\"0\";click 319 30;await-focus plugin;key 8;key 8;click 95 91;await-probe 90 437 2b2850 4;expect-chunk bpm=\"88.0\";await-probe 331 30 e8e8ec 24;capture host_keys_tempo_then_menu;idle 300;click 75 181;await-probe 90 437 1d1d36 4;await-focus host
12 typed into the steps box and a click on an empty spot: 12 taken|click 244 403;await-chunk <Sequencer enabled=\"1\";click 126 450;await-focus plugin;key 1;key 2;click 470 184;await-chunk steps=\"12\"
12 typed into the steps box and a click on the Q box: 12 taken as its menu opens, an item chosen|click 244 403;await-chunk <Sequencer enabled=\"1\";click 126 450;await-focus plugin;key 1;key 2;click 222 451;await-probe 260 420 2b2850 4;expect-chunk steps=\"12\";idle 300;click 200 246;await-probe 260 420 1c1c35 4;await-focus host
"
with_one_preset() {
    local -x XDG_DATA_HOME="$1"
    local user="$XDG_DATA_HOME/Brindlewick/Tunehive/Presets/User"
    mkdir -p "$user"
    cp "$(dirname "${BASH_SOURCE[0]}")/../plugin/fixtures/default-preset.bwp" "$user/Preset 1.bwp"
    mkdir -p "$user/Blocked.bwp"
    shift
    "$@"
}
run=0
for wm in "" under_window_manager; do
    while IFS='|' read -r what lines; do
        [ -n "$what" ] || continue
        run=$((run + 1))
        file="$scratch/returned_${run}.txt"
        {
            echo "open"
            echo "idle 400"
            echo "expect-focus host"
            echo "await-probe 512 66 373664 0"
            echo "$lines" | tr ';' '\n'
            echo "await-focus host"
            echo "expect-host-keys"
            echo "key space"
            echo "key Return"
            echo "expect-host-keys space Return"
            echo "close"
        } >"$file"
        check "${wm:+under a window manager: }after $what, the host has the X focus and the next keys" \
            with_one_preset "$scratch/returned-data-$run" $wm run_scenario "$file"
    done <<<"$returned"
done
finish
