# The editor's life in a real host window: quick cycles, closing mid-animation, with a text
# editor, a menu, a file dialog or a popup open, two instances, effClose with the editor open,
# unloading, host misuse, all while a second thread plays notes. In a sanitizer build
# (TUNEHIVE_LEAK_CHECK=1) the runs check leaks too: once with the library kept loaded so leak
# stacks stay readable, once unloaded.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

if [ "${TUNEHIVE_LEAK_CHECK:-0}" = 1 ]; then
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../asan.supp")"
    export LSAN_OPTIONS="suppressions=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../lsan.supp"):print_suppressions=0"
    echo "leak checks on"
fi

# The chunks the collapse lines restore.
"$host" --blocks 0 --save-chunk "$scratch/fresh.chunk" "$plugin" >/dev/null 2>&1
edit_chunk "$scratch/fresh.chunk" "$scratch/collapsed.chunk" collapsed 1

check "bad input: idle and close with no editor, rect after close, open without rect" \
    run_scenario "$scenarios/bad_input.txt"
check "lifecycle with the library kept loaded" run_scenario "$scenarios/lifecycle.txt" --keep-loaded
check "lifecycle with a block thread playing notes, library unloaded" \
    run_scenario "$scenarios/lifecycle.txt" --block-thread

check "closing with a file dialog open, then opening again" run_scenario "$scenarios/close_with_chooser.txt"

rm -rf "$XDG_DATA_HOME/Brindlewick/Tunehive/Presets/User"
mkdir -p "$XDG_DATA_HOME/Brindlewick/Tunehive/Presets"
echo "not a folder" > "$XDG_DATA_HOME/Brindlewick/Tunehive/Presets/User"
check "closing with the folder failure's popup shown" run_scenario "$scenarios/close_with_popup.txt"

finish
