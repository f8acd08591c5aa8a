# A field's context menu in a real host window: its items act on the field and leave it its edit
# and keys, with and without a window manager; once the edit ends, the host has its keys.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"
source "$(dirname "${BASH_SOURCE[0]}")/keys.bash"

# A field's context menu acts on that field: a press on an item takes and drops nothing, and
# the edit goes on with the keys in the field; once it ends, the host has its keys. The menu
# opens at the right click; its items lie about 45 pixels right of that point and 55 (Paste)
# and 109 (Select All) pixels below it. A menu takes no release within a quarter second of
# opening, so an item is clicked 300 ms after the menu shows (the capture reads its window,
# of another depth than the host window's, as black). A pause after choosing Select All is the
# time in which the state must stay as it was. One case a line:
# what|clipboard text|lines
context_menus="
STEPS, 1 typed, Select All from its menu, 16 and Return|-|load-chunk seq_on.chunk;open;await-probe 512 66 373664 0;save-chunk untouched.chunk;click 126 450;await-focus plugin;key 1;click 133 452 right;await-probe 150 500 000000 0;idle 300;click 178 561;idle 300;expect-chunk-same untouched.chunk Sequencer;capture host_keys_steps_menu_select_all;type 16;key Return;await-chunk steps=\"16\" noteLength
STEPS emptied, 16 pasted from its menu and Return|16|load-chunk seq_on.chunk;open;await-probe 512 66 373664 0;save-chunk untouched.chunk;click 126 450;await-focus plugin;key BackSpace;click 133 452 right;await-probe 150 500 000000 0;idle 300;click 178 507;idle 300;expect-chunk-same untouched.chunk Sequencer;key Return;await-chunk steps=\"16\" noteLength
STEPS, 1 typed, its menu closed by Escape, 6 and Return|-|load-chunk seq_on.chunk;open;await-probe 512 66 373664 0;click 126 450;await-focus plugin;key 1;click 133 452 right;await-probe 150 500 000000 0;key Escape;await-probe 150 500 1d1d36 4;key 6;key Return;await-chunk steps=\"16\" noteLength
the infinity box, 5 typed, Select All from its menu, 12 and Return|-|load-chunk seq_on.chunk;open;await-probe 512 66 373664 0;save-chunk untouched.chunk;click 922 451;await-focus plugin;key 5;click 924 452 right;await-probe 940 500 000000 0;idle 300;click 969 561;idle 300;expect-chunk-same untouched.chunk Sequencer;type 12;key Return;await-chunk infinityCycles=\"12\" activeRangeMin
the tempo field, 9 typed, Select All from its menu, 95 and Return|-|open;await-probe 512 66 373664 0;click 367 30;await-chunk syncToHost=\"0\";click 319 30;await-focus plugin;key 9;click 319 30 right;await-probe 370 100 000000 0;idle 300;click 364 139;await-probe 370 100 2b2850 4;type 95;key Return;await-chunk bpm=\"95.0\"
the tempo field emptied, 77 pasted from its menu and Return|77|open;await-probe 512 66 373664 0;click 367 30;await-chunk syncToHost=\"0\";click 319 30;await-focus plugin;key BackSpace;click 319 30 right;await-probe 370 100 000000 0;idle 300;click 364 85;await-probe 370 100 2b2850 4;key Return;await-chunk bpm=\"77.0\"
the save form's name field, Tour typed, Top pasted from its menu, Z and SAVE|Top|open;await-probe 512 66 373664 0;click 666 30;await-probe 8 140 4e4d7c 8;await-probe 400 140 151527 8;click 915 194;await-focus plugin;key BackSpace 11;type Tour;click 915 194 right;await-probe 930 230 000000 0;idle 300;click 960 249;await-probe 930 230 151527 8;type Z;idle 300;capture host_keys_name_menu_paste;click 700 247;await-chunk loaded-preset=\"UTourTopZ\"
the save form's name field, Tour 1 typed, Select All from its menu, Zed and Return|-|open;await-probe 512 66 373664 0;click 666 30;await-probe 8 140 4e4d7c 8;await-probe 400 140 151527 8;click 915 194;await-focus plugin;key BackSpace 11;type Tour 1;click 915 194 right;await-probe 930 230 000000 0;idle 300;click 960 303;await-probe 930 230 151527 8;type Zed;key Return;await-chunk loaded-preset=\"UZed\"
"
run=0
for wm in "" under_window_manager; do
    while IFS='|' read -r what text lines; do
        [ -n "$what" ] || continue
        run=$((run + 1))
        file="$scratch/context_menu_${run}.txt"
        {
            echo "$lines" | tr ';' '\n'
            echo "await-focus host"
            echo "expect-host-keys"
            echo "key space"
            echo "expect-host-keys space"
            echo "close"
        } >"$file"
        [ "$text" != - ] || text=""
        check "${wm:+under a window manager: }$what: the menu acts on the field, the edit goes on, then the host has the keys" \
            with_clipboard "$text" $wm run_scenario "$file"
    done <<<"$context_menus"
done
finish
