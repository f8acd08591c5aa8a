# Keys in a real host window whose top-level window keeps the X input focus on itself: space over
# the editor reaches the host, and a field being typed in, the save form and the preset list
# still take their keys.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"
source "$(dirname "${BASH_SOURCE[0]}")/keys.bash"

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
    echo "await-probe 512 66 373664 0"
    echo "click 470 184"
    echo "idle 300"
    echo "key space"
    echo "expect-host-keys space"
    echo "click 244 403"
    echo "await-chunk <Sequencer enabled=\"1\""
    echo "key space"
    echo "expect-host-keys space"
    echo "click 126 450"
    echo "await-focus plugin"
    echo "key 1"
    echo "key space"
    echo "idle 300"
    echo "capture host_keys_top_level_field"
    echo "move 1500 900"
    echo "key 2"
    echo "key Return"
    echo "await-chunk steps=\"12\" noteLength"
    echo "expect-host-keys"
    echo "await-focus host"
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
finish
