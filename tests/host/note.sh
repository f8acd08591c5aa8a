# A note-on through the real entry point is answered by a chord, and its note-off ends every
# note of that chord.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

out="$(run_host --notes 60 --blocks 4)"
echo "$out" | grep '^  \(in\|out\) ' || true

ons="$(echo "$out" | out_events | awk '$6 == "note" && $7 == "on" { print $9 "/" $11 }' | sort -u)"
offs="$(echo "$out" | out_events | awk '$6 == "note" && $7 == "off" { print $9 "/" $11 }' | sort -u)"

check "the note-on is answered by a chord (at least two notes)" test "$(echo "$ons" | grep -c .)" -ge 2
check "the note-off ends every note of the chord" test -z "$(comm -23 <(echo "$ons") <(echo "$offs"))"
check "the audio output stays silent" bash -c 'grep -q "silent in every block" <<< "$1"' _ "$out"

finish
