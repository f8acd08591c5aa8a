# Audio and buses: noise-filled outputs come back zero, the output arrangements a host may
# offer, and all-notes-off on every channel after a suspend and resume.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

out="$(run_host --notes 60,64 --blocks 6)"
check "noise-filled outputs come back zero in every block" \
    bash -c 'grep -q "audio output      silent in every block" <<< "$1"' _ "$out"

for layout in mono stereo; do
    check "$layout output accepted" bash -c 'grep -q "^speakers $1 *accepted" <<< "$2"' _ "$layout" \
        "$(run_host --speakers "$layout" --blocks 1)"
done
check "5.1 output refused" bash -c 'grep -q "^speakers 5.1 *refused" <<< "$1"' _ "$(run_host --speakers 5.1 --blocks 1)"

# The chord of the note at block 0 sounds when the host suspends and resumes before block 1.
out="$(run_host --notes 60 --blocks 3 --suspend-at 1)"
channels="$(echo "$out" | out_events | awk '$3 == 1 && $6 == "control" && $10 == 123 { print $8 }' | sort -n -u | tr '\n' ' ')"
check "the block after resume sends controller 123 on channels 1-16" \
    test "$channels" = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 "

finish
