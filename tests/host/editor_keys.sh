# Keys and mouse state in a real host window. A musician clicks a control in the plug-in and
# then presses Return, space or an arrow key meant for the host: nothing in the plug-in changes,
# and the X input focus stays where the host left it; a text field being edited still takes
# its keys, and the preset list its arrows, Return and Delete, also under a window manager.
# Once a field, a list or a message lets the keys go, the host has them back; a click beside a
# field being edited takes its typed value, in the same editor or another. The host's X error
# handler stays its own. Closing the editor in the middle of a drag leaves no drag behind: the
# first press in the reopened editor acts; it clicks no button held at the close, and a held
# pad still ends its notes.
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

# The preset list's keys. only_preset_deleted N SCENARIO: the scenario, run on eight user
# presets in a data folder of its own (so the presets saved here do not shift the rows),
# deletes Preset N alone. keys_preset_list.txt: Delete deletes the row the arrow keys
# selected, not the one clicked.
only_preset_deleted() {
    local -x XDG_DATA_HOME="$scratch/list-data-$1${window_manager:+-wm}${focus_on_top_level:+-top}"
    local user="$XDG_DATA_HOME/Brindlewick/Tunehive/Presets/User" i
    mkdir -p "$user"
    for i in 1 2 3 4 5 6 7 8; do
        cp "$(dirname "${BASH_SOURCE[0]}")/../plugin/fixtures/default-preset.bwp" "$user/Preset $i.bwp"
    done
    run_scenario "$2" || return 1
    for i in 1 2 3 4 5 6 7 8; do
        if [ "$i" = "$1" ]; then
            [ ! -e "$user/Preset $i.bwp" ] || { echo "Preset $i.bwp is still there"; return 1; }
        else
            [ -e "$user/Preset $i.bwp" ] || { echo "Preset $i.bwp was deleted"; return 1; }
        fi
    done
}
check "the preset list: a click on row 2, Down three times, Return, Delete and Yes delete row 5 alone" \
    only_preset_deleted 5 "$scenarios/keys_preset_list.txt"
# A window manager focuses the host window at the click on a row; the row keeps the keys.
check "under a window manager: a click on row 2, Down three times, Return, Delete and Yes delete row 5 alone" \
    under_window_manager only_preset_deleted 5 "$scenarios/keys_preset_list.txt"
for wm in "" under_window_manager; do
    check "${wm:+under a window manager: }a Delete answered No leaves the list its keys: Delete asks again about row 2" \
        $wm only_preset_deleted 2 "$scenarios/keys_preset_list_no.txt"
done

# The host has its keys back once the plug-in lets them go: the X input focus is on the host
# window's own focus child again and the next keys reach the host, with and without a window
# manager. One case a line: what|the lines that give a component the keys and end its use.
# Each runs on a data folder of its own holding one user preset, "Preset 1", and a folder where
# the preset "Blocked" would be written, so that saving it fails with a message.
returned="
the save form's name field and Return|click 666 30;idle 800;click 915 194;await-focus plugin 3000;key BackSpace 11;type Back 1;key Return;idle 800;expect-chunk loaded-preset=\"UBack 1\"
the tempo field and a click beside it|click 367 30;idle 300;click 319 30;await-focus plugin 3000;key 9;key 0;click 200 200;idle 300;expect-chunk bpm=\"90.0\"
a row of the category list and the library closed|click 513 30;idle 600;click 83 261;await-focus plugin 3000;click 984 100;idle 600
a message raised by the save form's SAVE button and answered|click 666 30;idle 800;click 915 194;idle 300;key BackSpace 11;type Blocked;click 700 247;idle 600;capture host_keys_save_failed;expect-focus plugin;key Escape;idle 600
the tempo field ended by Return once the host dialog it took the focus from has gone|click 367 30;await-chunk 3000 syncToHost=\"0\";dialog open 1100 400;click 319 30;await-focus plugin 3000;dialog close;key 9;key 5;key Return;await-chunk 3000 bpm=\"95.0\";await-focus host 3000
88 typed into the tempo field and a click on the SCALE box: 88 taken and the field closed as its menu opens, an item chosen|click 367 30;await-chunk 3000 syncToHost=\"0\";click 319 30;await-focus plugin 3000;key 8;key 8;click 95 91;await-probe 90 437 2b2850 4 3000;expect-chunk bpm=\"88.0\";await-probe 331 30 e8e8ec 24 3000;capture host_keys_tempo_then_menu;click 75 181;await-probe 90 437 1d1d36 4 3000;await-focus host 3000
12 typed into the steps box and a click on an empty spot: 12 taken|click 244 403;idle 300;click 126 450;await-focus plugin 3000;key 1;key 2;click 470 184;await-chunk 3000 steps=\"12\"
12 typed into the steps box and a click on the Q box: 12 taken as its menu opens, an item chosen|click 244 403;idle 300;click 126 450;await-focus plugin 3000;key 1;key 2;click 222 451;await-probe 260 420 2b2850 4 3000;expect-chunk steps=\"12\";idle 300;click 200 246;await-probe 260 420 1c1c35 4 3000;await-focus host 3000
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
            echo "$lines" | tr ';' '\n'
            echo "expect-focus host"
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

# A steps value typed and the focus then taken by a host dialog (another top-level window, not
# the one the editor sits in): the value is dropped, so a click beside afterwards takes nothing.
{
    echo "open"
    echo "idle 400"
    echo "click 244 403"
    echo "idle 300"
    echo "save-chunk steps_before.chunk"
    echo "click 126 450"
    echo "await-focus plugin 3000"
    echo "key 1"
    echo "key 2"
    echo "dialog open 1100 400"
    echo "idle 300"
    echo "dialog close"
    echo "click 470 184"
    echo "idle 300"
    echo "expect-chunk-same steps_before.chunk"
    echo "close"
} >"$scratch/keys_steps_dialog.txt"
for wm in "" under_window_manager; do
    check "${wm:+under a window manager: }12 typed into the steps box, then a host dialog takes the focus: the value is dropped" \
        $wm run_scenario "$scratch/keys_steps_dialog.txt"
done

# A number box being edited: a press inside it lets the edit go on, with and without a window
# manager (which moves the X focus to the host's window at the press, before the press reaches
# the field): what is typed next goes on from the caret, Return takes it and Escape gives the
# old value back. A press beside takes the typed value. Each both as a test tool's click, which
# releases at once, and as a press held for a while. One box a line:
# name|chunk|a point on its number (opens it)|a point inside the open field|its attribute in the
# chunk|the attribute after it there (so that no other element's attribute of that name can
# match). The chord count opens with the random rhythm (rhythmic preset 0).
edit_chunk "$scratch/seq_on.chunk" "$scratch/seq_random.chunk" rhythmicPreset 0
number_boxes="
steps|seq_on|126 450|133 452|steps|noteLength
chords_count|seq_random|815 451|820 452|chordsCount|infinityEnabled
"
while IFS='|' read -r name chunk number field attribute next; do
    [ -n "$name" ] || continue
    value() { echo "$attribute=\"$1\" $next"; }
    {
        echo "load-chunk $chunk.chunk"
        echo "open"
        echo "idle 400"
        echo "save-chunk untouched.chunk"
        # "1", a click inside the field, End, "6" and Return: 16, nothing taken at the click.
        # The click comes within the double-click time of the one that opened the field, so it
        # selects the typed "1" as a word: End puts the caret after it.
        echo "click $number"
        echo "await-focus plugin 3000"
        echo "key 1"
        echo "click $field"
        echo "idle 300"
        echo "expect-chunk-same untouched.chunk Sequencer"
        echo "key End"
        echo "idle 300"
        echo "capture host_keys_${name}_click_inside"
        echo "key 6"
        echo "key Return"
        echo "await-chunk 3000 $(value 16)"
        echo "await-focus host 3000"
        # The same with a press held inside the field: 12.
        echo "click $number"
        echo "await-focus plugin 3000"
        echo "key 1"
        echo "press $field"
        echo "idle 300"
        echo "release"
        echo "idle 300"
        echo "expect-chunk $(value 16)"
        echo "key End"
        echo "key 2"
        echo "key Return"
        echo "await-chunk 3000 $(value 12)"
        # "1", a click inside, Escape: 12 again.
        echo "click $number"
        echo "await-focus plugin 3000"
        echo "key 1"
        echo "click $field"
        echo "idle 300"
        echo "expect-chunk $(value 12)"
        echo "key Escape"
        echo "idle 300"
        echo "expect-chunk $(value 12)"
        echo "await-focus host 3000"
        # "9", a click beside: 9; "8", a press held beside: 8.
        echo "click $number"
        echo "await-focus plugin 3000"
        echo "key 9"
        echo "click 470 184"
        echo "await-chunk 3000 $(value 9)"
        echo "click $number"
        echo "await-focus plugin 3000"
        echo "key 8"
        echo "press 470 184"
        echo "idle 300"
        echo "release"
        echo "await-chunk 3000 $(value 8)"
        echo "close"
    } >"$scratch/keys_inside_$name.txt"
    for wm in "" under_window_manager; do
        check "${wm:+under a window manager: }the $name box: a click inside its open field keeps the edit, Escape then drops it, a click beside takes it" \
            $wm run_scenario "$scratch/keys_inside_$name.txt"
    done
done <<<"$number_boxes"

# A press on the steps box beside its open field (on its title) also lets the edit go on.
{
    echo "load-chunk seq_on.chunk"
    echo "open"
    echo "idle 400"
    echo "click 126 450"
    echo "await-focus plugin 3000"
    echo "key 1"
    echo "click 90 450"
    echo "idle 300"
    echo "key End"
    echo "key 6"
    echo "key Return"
    echo "await-chunk 3000 steps=\"16\" noteLength"
    echo "close"
} >"$scratch/keys_steps_title.txt"
for wm in "" under_window_manager; do
    check "${wm:+under a window manager: }a click on the steps box's title keeps the edit of its field" \
        $wm run_scenario "$scratch/keys_steps_title.txt"
done

# 12 typed into the steps box, then the X focus moves with no press: to the host window the
# editor sits in (a key of the host's), and to the window of a second editor (Alt+Tab): the
# value is dropped each time, and a click beside afterwards takes nothing.
{
    echo "load-chunk seq_on.chunk"
    echo "open"
    echo "idle 400"
    echo "save-chunk steps_before.chunk"
    echo "second instance"
    echo "open"
    echo "idle 600"
    echo "instance 1"
    for owner in 1 2; do
        echo "click 126 450"
        echo "await-focus plugin 3000"
        echo "key 1"
        echo "key 2"
        echo "host-focus $owner"
        echo "idle 300"
        echo "expect-chunk-same steps_before.chunk Sequencer"
        echo "click 470 184"
        echo "idle 300"
        echo "expect-chunk-same steps_before.chunk Sequencer"
    done
    echo "close"
    echo "instance 2"
    echo "close"
} >"$scratch/keys_steps_focus_moved.txt"
for wm in "" under_window_manager; do
    check "${wm:+under a window manager: }12 typed into the steps box, then the focus moved by no press to a host window: the value is dropped" \
        $wm run_scenario "$scratch/keys_steps_focus_moved.txt"
done

check "a click on a tag box that ends the name field's edit opens its menu, which stays open; then the host has the keys" \
    run_scenario "$scenarios/keys_menu_after_field.txt"

# A field's context menu acts on that field: a press on an item takes and drops nothing, and
# the edit goes on with the keys in the field; once it ends, the host has its keys. The menu
# opens at the right click; its items lie about 45 pixels right of that point and 55 (Paste)
# and 109 (Select All) pixels below it. A menu takes no release within a quarter second of
# opening, so an item is clicked 400 ms after the right click. One case a line:
# what|clipboard text|lines
context_menus="
STEPS, 1 typed, Select All from its menu, 16 and Return|-|load-chunk seq_on.chunk;open;idle 400;save-chunk untouched.chunk;click 126 450;await-focus plugin 3000;key 1;click 133 452 right;idle 400;click 178 561;idle 300;expect-chunk-same untouched.chunk Sequencer;capture host_keys_steps_menu_select_all;type 16;key Return;await-chunk 3000 steps=\"16\" noteLength
STEPS emptied, 16 pasted from its menu and Return|16|load-chunk seq_on.chunk;open;idle 400;save-chunk untouched.chunk;click 126 450;await-focus plugin 3000;key BackSpace;click 133 452 right;idle 400;click 178 507;idle 300;expect-chunk-same untouched.chunk Sequencer;key Return;await-chunk 3000 steps=\"16\" noteLength
STEPS, 1 typed, its menu closed by Escape, 6 and Return|-|load-chunk seq_on.chunk;open;idle 400;click 126 450;await-focus plugin 3000;key 1;click 133 452 right;idle 400;key Escape;idle 300;key 6;key Return;await-chunk 3000 steps=\"16\" noteLength
the infinity box, 5 typed, Select All from its menu, 12 and Return|-|load-chunk seq_on.chunk;open;idle 400;save-chunk untouched.chunk;click 922 451;await-focus plugin 3000;key 5;click 924 452 right;idle 400;click 969 561;idle 300;expect-chunk-same untouched.chunk Sequencer;type 12;key Return;await-chunk 3000 infinityCycles=\"12\" activeRangeMin
the tempo field, 9 typed, Select All from its menu, 95 and Return|-|open;idle 400;click 367 30;await-chunk 3000 syncToHost=\"0\";click 319 30;await-focus plugin 3000;key 9;click 319 30 right;idle 400;click 364 139;idle 300;type 95;key Return;await-chunk 3000 bpm=\"95.0\"
the tempo field emptied, 77 pasted from its menu and Return|77|open;idle 400;click 367 30;await-chunk 3000 syncToHost=\"0\";click 319 30;await-focus plugin 3000;key BackSpace;click 319 30 right;idle 400;click 364 85;idle 300;key Return;await-chunk 3000 bpm=\"77.0\"
the save form's name field, Tour typed, Top pasted from its menu, Z and SAVE|Top|open;idle 400;click 666 30;idle 800;click 915 194;await-focus plugin 3000;key BackSpace 11;type Tour;click 915 194 right;idle 400;click 960 249;idle 300;type Z;idle 300;capture host_keys_name_menu_paste;click 700 247;idle 800;expect-chunk loaded-preset=\"UTourTopZ\"
the save form's name field, Tour 1 typed, Select All from its menu, Zed and Return|-|open;idle 400;click 666 30;idle 800;click 915 194;await-focus plugin 3000;key BackSpace 11;type Tour 1;click 915 194 right;idle 400;click 960 303;idle 300;type Zed;key Return;idle 800;expect-chunk loaded-preset=\"UZed\"
"
run=0
for wm in "" under_window_manager; do
    while IFS='|' read -r what text lines; do
        [ -n "$what" ] || continue
        run=$((run + 1))
        file="$scratch/context_menu_${run}.txt"
        {
            echo "$lines" | tr ';' '\n'
            echo "await-focus host 3000"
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

# The host's window keeps the X input focus on itself, as GTK windows are left under KDE's window
# manager at an opening, fluxbox, icewm or no window manager, and the pointer stays over the
# editor: X hands each key to the editor's window first. Space reaches the host after the editor
# opens, after a click on an empty spot and after a click on a switch; a field being typed in
# takes every key, also once the pointer has left the host's window.
{
    echo "open"
    echo "idle 400"
    echo "move 500 300"
    echo "expect-focus host"
    echo "expect-host-keys"
    echo "key space"
    echo "expect-host-keys space"
    echo "click 470 184"
    echo "idle 300"
    echo "key space"
    echo "expect-host-keys space"
    echo "click 244 403"
    echo "await-chunk 3000 <Sequencer enabled=\"1\""
    echo "key space"
    echo "expect-host-keys space"
    echo "click 126 450"
    echo "await-focus plugin 3000"
    echo "key 1"
    echo "key space"
    echo "idle 300"
    echo "capture host_keys_top_level_field"
    echo "move 1500 900"
    echo "key 2"
    echo "key Return"
    echo "await-chunk 3000 steps=\"12\" noteLength"
    echo "expect-host-keys"
    echo "await-focus host 3000"
    echo "move 500 300"
    echo "key space"
    echo "expect-host-keys space"
    echo "close"
} >"$scratch/keys_top_level.txt"
for wm in "" under_window_manager; do
    check "${wm:+under a window manager: }the host's window holding the X focus: space over the editor reaches the host; a field takes every key" \
        $wm focus_on_top_level run_scenario "$scratch/keys_top_level.txt"
    check "${wm:+under a window manager: }the host's window holding the X focus: the save form's name field takes typed keys, and Return saves" \
        $wm focus_on_top_level run_scenario "$scenarios/keys_text_field.txt"
    check "${wm:+under a window manager: }the host's window holding the X focus: the preset list's arrows, Return and Delete delete row 5 alone" \
        $wm focus_on_top_level only_preset_deleted 5 "$scenarios/keys_preset_list.txt"
done

# Two editors: a click on a control in instance B ends the edit of a field in instance A and
# takes its typed value, also when the click opens a menu, and what is typed next does not
# reach A's field; with and without a window manager. One case a line: what|the lines that edit
# in A|the lines in B (the second instance's window is at x 1100: voice 3's toggle at
# (1216, 279), the SCALE box at (1195, 91); a menu takes no release within a quarter second of
# opening, so its item is clicked 300 ms after it shows)|the lines that check A's value.
two="
the save form's name field|click 666 30;idle 800;click 915 194;idle 300;key BackSpace 11;type Ab|click 1216 279;idle 300;type 5cd|click 915 194;idle 300;key Return;idle 800;expect-chunk loaded-preset=\"UAb\"
the tempo field|click 367 30;idle 300;click 319 30;idle 300;key 9;key 0|click 1216 279;idle 300;type 5cd|expect-chunk bpm=\"90.0\"
the tempo field, B's click opening a menu|click 367 30;await-chunk 3000 syncToHost=\"0\";click 319 30;await-focus plugin 3000;key 9;key 0|click 1195 91;await-probe 90 437 2b2850 4 3000;idle 300;click 1175 181;await-probe 90 437 1d1d36 4 3000|await-probe 331 30 e8e8ec 24 3000;expect-chunk bpm=\"90.0\"
the steps box|click 244 403;idle 300;click 126 450;await-focus plugin 3000;key 1;key 2|click 1216 279;idle 300;type 5cd|expect-chunk steps=\"12\"
"
run=0
for wm in "" under_window_manager; do
    while IFS='|' read -r what edit other verify; do
        [ -n "$what" ] || continue
        run=$((run + 1))
        file="$scratch/two_${run}.txt"
        {
            echo "open"
            echo "idle 400"
            echo "second instance"
            echo "open"
            echo "idle 600"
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

# A GTK 2 host sets its own X error handler around its requests on its GUI thread while the
# plug-in's editor runs on another thread. The plug-in leaves the handler alone: in a run where
# a second thread of the host keeps setting and restoring one, the host's handler is the only
# one ever found installed, and no X error of the plug-in's reaches it, also when the window
# the keys go back to (a host dialog) is destroyed while a field holds them.
{
    echo "x-error-traps"
    echo "open"
    echo "idle 400"
    echo "click 367 30"
    echo "await-chunk 3000 syncToHost=\"0\""
    echo "click 244 403"
    echo "idle 300"
    for n in 1 2 3 4 5 6; do
        for field in "319 30|9|bpm=\"9$n.0\"" "126 450|1|steps=\"1$n\""; do
            IFS='|' read -r point first value <<<"$field"
            echo "dialog open 1100 400"
            echo "click $point"
            echo "await-focus plugin 3000"
            echo "dialog close"
            echo "key $first"
            echo "key $n"
            echo "key Return"
            echo "await-chunk 3000 $value"
            echo "await-focus host 3000"
        done
    done
    echo "expect-host-keys"
    echo "key space"
    echo "expect-host-keys space"
    echo "close"
} >"$scratch/keys_error_traps.txt"
for wm in "" under_window_manager; do
    check "${wm:+under a window manager: }the host's error handler stays its own while its traps run, dialogs the keys came from destroyed" \
        $wm run_scenario "$scratch/keys_error_traps.txt"
done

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
