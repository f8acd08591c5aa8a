# Scenario files are the project's own, but a wrong line must fail with its number rather than
# pass or crash; with no display the tool says so and fails.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

# fails_at FILE LINE TEXT: the scenario fails, naming LINE and TEXT.
fails_at() {
    local out
    out="$(cd "$scratch" && timeout 120 xvfb-run -a -s "-screen 0 2560x1600x24 -dpi 96" \
        "$host" --scenario "$1" "$plugin" 2>/dev/null)" && return 1
    grep -q "^FAILED $1:$2: .*$3" <<<"$out"
}

printf 'open\nidle 100\nwiggle 3 4\nclose\n' > "$scratch/unknown.txt"
printf 'open\nidle 100\nclick 1030 10\nclose\n' > "$scratch/outside.txt"
printf '# nothing open\ncapture nothing\n' > "$scratch/no-editor.txt"
printf 'open\nidle 1500\nprobe 512 66 000000 0\n' > "$scratch/probe.txt"
# A file name that reads as an escape: sent unescaped, the target would look for "a b.mid".
write_scale_midi "$scratch/tunehive_a%20b.mid"
printf 'drop-target 1200 100 150 150\ndrop tunehive_a%%20b.mid 1275 175\nexpect-drop\n' > "$scratch/drop-round.txt"
printf 'idle 100\ndrop missing.mid 100 100\n' > "$scratch/drop-missing.txt"
printf 'idle 100\ndrop tunehive_a%%20b.mid 1800 1200\n' > "$scratch/drop-nowhere.txt"

check "an unknown command fails with its line" fails_at "$scratch/unknown.txt" 3 "unknown command wiggle"
check "a click outside the window fails with its line" fails_at "$scratch/outside.txt" 3 "outside the window"
check "a capture with no editor open fails with its line" fails_at "$scratch/no-editor.txt" 2 "no editor open"
check "a probe that misses fails and shows the colour seen" fails_at "$scratch/probe.txt" 3 "is 373664, not 000000"
check "the tool's drag source hands a file whose name holds an escape to its own drop target" \
    run_scenario "$scratch/drop-round.txt"
check "a drop of a missing file fails with its line" fails_at "$scratch/drop-missing.txt" 2 "no file missing.mid"
check "a drop where no window takes drops fails with its line" fails_at "$scratch/drop-nowhere.txt" 2 "takes drops"

no_display() {
    local err
    err="$(env -u DISPLAY "$host" --scenario "$scratch/unknown.txt" "$plugin" 2>&1 >/dev/null)"
    local status=$?
    [ $status -eq 1 ] && grep -q "no X display" <<<"$err"
}
check "with no display the tool says so and fails" no_display

finish
