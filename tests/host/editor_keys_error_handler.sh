# The host's X error handler in a real host window stays its own while the keys go back and forth.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"
source "$(dirname "${BASH_SOURCE[0]}")/keys.bash"

# A GTK 2 host sets its own X error handler around its requests on its GUI thread while the
# plug-in's editor runs on another thread. The plug-in leaves the handler alone: in a run where
# a second thread of the host keeps setting and restoring one, the host's handler is the only
# one ever found installed, and no X error of the plug-in's reaches it, also when the window
# the keys go back to (a host dialog) is destroyed while a field holds them.
{
    echo "x-error-traps"
    echo "open"
    echo "await-probe 512 66 373664 0"
    echo "click 367 30"
    echo "await-chunk syncToHost=\"0\""
    echo "click 244 403"
    echo "await-chunk <Sequencer enabled=\"1\""
    for n in 1 2 3 4 5 6; do
        for field in "319 30|9|bpm=\"9$n.0\"" "126 450|1|steps=\"1$n\""; do
            IFS='|' read -r point first value <<<"$field"
            echo "dialog open 1100 400"
            echo "click $point"
            echo "await-focus plugin"
            echo "dialog close"
            echo "key $first"
            echo "key $n"
            echo "key Return"
            echo "await-chunk $value"
            echo "await-focus host"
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
finish
