# The kind-0 popup in a real host window: a regular file stands where the preset library's
# user folder must be made.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

mkdir -p "$XDG_DATA_HOME/Brindlewick/Tunehive/Presets"
echo "not a folder" > "$XDG_DATA_HOME/Brindlewick/Tunehive/Presets/User"

check "the folder failure's popup shows, ignores Return, closes on Escape and does not return" \
    run_scenario "$scenarios/popup.txt"

finish
