# The main job on the built file: four chords restored through the chunk, eight bars played,
# the answer written as a type-0 MIDI file and read back.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

out="$(cd "$scratch" && run_host --main-job main-job.mid)"
echo "$out"
chords="$(printf '%s\n' "$out" | awk '$1 == "bar" { print $2, $NF }' | tr '\n' ' ')"

check "chords Cmaj, Amin, Fmaj, Gmaj start at bars 1, 3, 5, 7" \
    test "$chords" = "1 Cmaj 3 Amin 5 Fmaj 7 Gmaj "
check "the MIDI file was written" test -s "$scratch/main-job.mid"
check "one track, 960 ticks per quarter, tempo 500000" \
    grep -q "^midi file main-job.mid: 1 track(s), 960 ticks per quarter, tempo 500000$" <<<"$out"

ons="$(printf '%s\n' "$out" | awk '$1 == "on" { print $3 }' | tr '\n' ' ')"
offs="$(printf '%s\n' "$out" | awk '$1 == "off" { print $3 }' | tr '\n' ' ')"
check "three note-ons at ticks 0, 7680, 15360, 23040" \
    test "$ons" = "0 0 0 7680 7680 7680 15360 15360 15360 23040 23040 23040 "
check "note-offs at the next chord's first tick, the last at 30720" \
    test "$offs" = "7680 7680 7680 15360 15360 15360 23040 23040 23040 30720 30720 30720 "
check "every note struck has ended" \
    test "$(printf '%s\n' "$out" | awk '$1 == "on"' | wc -l)" -eq "$(printf '%s\n' "$out" | awk '$1 == "off"' | wc -l)"

finish
