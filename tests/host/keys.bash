# Sourced by the keys scenarios (editor_keys_*.sh) after common.bash and editor.bash: the chunks
# their cases start from and the preset-list check they share. Coordinates in those scripts are
# the 1024 x 768 window's: the chord editor band at y 71..376, the sequencer panel below it.
"$host" --blocks 0 --save-chunk "$scratch/fresh.chunk" "$plugin" >/dev/null 2>&1
edit_chunk "$scratch/fresh.chunk" "$scratch/seq_on.chunk" enabled 1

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
