# Keys in the fields and lists of a real host window. A text field being edited takes its keys,
# and the preset list its arrows, Return and Delete, also under a window manager. A press inside
# a number field being edited lets the edit go on; a click beside it takes the typed value; the
# focus moved to a host window by no press drops it.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"
source "$(dirname "${BASH_SOURCE[0]}")/keys.bash"

check "the save form's name field takes typed keys, and Return saves" run_scenario "$scenarios/keys_text_field.txt"

check "the preset list: a click on row 2, Down three times, Return, Delete and Yes delete row 5 alone" \
    only_preset_deleted 5 "$scenarios/keys_preset_list.txt"
# A window manager focuses the host window at the click on a row; the row keeps the keys.
check "under a window manager: a click on row 2, Down three times, Return, Delete and Yes delete row 5 alone" \
    under_window_manager only_preset_deleted 5 "$scenarios/keys_preset_list.txt"
for wm in "" under_window_manager; do
    check "${wm:+under a window manager: }a Delete answered No leaves the list its keys: Delete asks again about row 2" \
        $wm only_preset_deleted 2 "$scenarios/keys_preset_list_no.txt"
done

# A steps value typed and the focus then taken by a host dialog (another top-level window, not
# the one the editor sits in): the value is dropped, so a click beside afterwards takes nothing.
{
    echo "open"
    echo "await-probe 512 66 373664 0"
    echo "click 244 403"
    echo "await-chunk <Sequencer enabled=\"1\""
    echo "save-chunk steps_before.chunk"
    echo "click 126 450"
    echo "await-focus plugin"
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
        echo "await-probe 512 66 373664 0"
        echo "save-chunk untouched.chunk"
        # "1", a click inside the field, End, "6" and Return: 16, nothing taken at the click.
        # The click comes within the double-click time of the one that opened the field, so it
        # selects the typed "1" as a word: End puts the caret after it.
        echo "click $number"
        echo "await-focus plugin"
        echo "key 1"
        echo "click $field"
        echo "idle 300"
        echo "expect-chunk-same untouched.chunk Sequencer"
        echo "key End"
        echo "idle 300"
        echo "capture host_keys_${name}_click_inside"
        echo "key 6"
        echo "key Return"
        echo "await-chunk $(value 16)"
        echo "await-focus host"
        # The same with a press held inside the field: 12.
        echo "click $number"
        echo "await-focus plugin"
        echo "key 1"
        echo "press $field"
        echo "idle 300"
        echo "release"
        echo "idle 300"
        echo "expect-chunk $(value 16)"
        echo "key End"
        echo "key 2"
        echo "key Return"
        echo "await-chunk $(value 12)"
        # "1", a click inside, Escape: 12 again.
        echo "click $number"
        echo "await-focus plugin"
        echo "key 1"
        echo "click $field"
        echo "idle 300"
        echo "expect-chunk $(value 12)"
        echo "key Escape"
        echo "idle 300"
        echo "expect-chunk $(value 12)"
        echo "await-focus host"
        # "9", a click beside: 9; "8", a press held beside: 8.
        echo "click $number"
        echo "await-focus plugin"
        echo "key 9"
        echo "click 470 184"
        echo "await-chunk $(value 9)"
        echo "click $number"
        echo "await-focus plugin"
        echo "key 8"
        echo "press 470 184"
        echo "idle 300"
        echo "release"
        echo "await-chunk $(value 8)"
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
    echo "await-probe 512 66 373664 0"
    echo "click 126 450"
    echo "await-focus plugin"
    echo "key 1"
    echo "click 90 450"
    echo "idle 300"
    echo "key End"
    echo "key 6"
    echo "key Return"
    echo "await-chunk steps=\"16\" noteLength"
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
    echo "await-probe 512 66 373664 0"
    echo "save-chunk steps_before.chunk"
    echo "second instance"
    echo "open"
    echo "await-probe 512 66 373664 0"
    echo "instance 1"
    for owner in 1 2; do
        echo "click 126 450"
        echo "await-focus plugin"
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
finish
