# Scenario files are the project's own, but a wrong line must fail with its number rather than
# pass or crash; with no display the tool says so and fails.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

# with_wait_bound MS COMMAND...: COMMAND, with the host tool's waits bounded by MS.
with_wait_bound() {
    local TUNEHIVE_WAIT_BOUND_MS="$1"
    export TUNEHIVE_WAIT_BOUND_MS
    shift
    "$@"
}

# fails_at FILE LINE TEXT: the scenario fails, naming LINE and TEXT.
fails_at() {
    local out
    out="$(cd "$scratch" && within_limit bash "$x_server" -s "-screen 0 2560x1600x24 -dpi 96" \
        "$host" --scenario "$1" "${@:4}" "$plugin" 2>/dev/null)" && return 1
    grep -q "^FAILED $1:$2: .*$3" <<<"$out"
}

printf 'open\nidle 100\nwiggle 3 4\nclose\n' > "$scratch/unknown.txt"
printf 'open\nidle 100\nclick 1030 10\nclose\n' > "$scratch/outside.txt"
printf '# nothing open\ncapture nothing\n' > "$scratch/no-editor.txt"
printf 'open\nidle 1500\nprobe 512 66 000000 0\n' > "$scratch/probe.txt"
printf 'open\nidle 300\nawait-probe 512 66 373664 0 5000\nawait-probe 512 66 000000 0 500\n' > "$scratch/await-probe.txt"
printf 'open\nawait-focus host 3000\nawait-focus plugin 300\n' > "$scratch/await-focus.txt"
printf 'open\nawait-chunk 3000 syncToHost="1"\nawait-chunk 300 syncToHost="0"\n' > "$scratch/await-chunk.txt"
# Without a wait of its own an await takes the tool's bound, given here as the scripts give it.
printf 'open\nawait-chunk syncToHost="1"\nawait-chunk syncToHost="0"\n' > "$scratch/await-bound.txt"
printf 'open\ndrop-target 1200 100 150 150\nawait-drag-end\n' > "$scratch/no-drag.txt"
# A file name that reads as an escape: sent unescaped, the target would look for "a b.mid".
write_scale_midi "$scratch/tunehive_a%20b.mid"
printf 'drop-target 1200 100 150 150\ndrop tunehive_a%%20b.mid 1275 175\nexpect-drop\n' > "$scratch/drop-round.txt"
printf 'idle 100\ndrop missing.mid 100 100\n' > "$scratch/drop-missing.txt"
printf 'idle 100\ndrop tunehive_a%%20b.mid 1800 1200\n' > "$scratch/drop-nowhere.txt"

check "an unknown command fails with its line" fails_at "$scratch/unknown.txt" 3 "unknown command wiggle"
check "a click outside the window fails with its line" fails_at "$scratch/outside.txt" 3 "outside the window"
check "a capture with no editor open fails with its line" fails_at "$scratch/no-editor.txt" 2 "no editor open"
check "a probe that misses fails and shows the colour seen" fails_at "$scratch/probe.txt" 3 "is 373664, not 000000"
check "await-probe waits for a colour that comes and fails on one that never does" \
    fails_at "$scratch/await-probe.txt" 4 "is 373664, not 000000"
check "await-focus waits for a focus that comes and fails on one that never does" \
    fails_at "$scratch/await-focus.txt" 3 "not in the plug-in's window"
check "await-chunk waits for a value that comes and fails on one that never does" \
    fails_at "$scratch/await-chunk.txt" 3 "lacks syncToHost"
check "an await without its own wait fails at the tool's bound from TUNEHIVE_WAIT_BOUND_MS" \
    with_wait_bound 1000 fails_at "$scratch/await-bound.txt" 3 "lacks syncToHost"
check "await-drag-end with no drag of the editor's fails with its line" \
    fails_at "$scratch/no-drag.txt" 3 "the editor started no drag"
check "the tool's drag source hands a file whose name holds an escape to its own drop target" \
    run_scenario "$scratch/drop-round.txt"
check "a drop of a missing file fails with its line" fails_at "$scratch/drop-missing.txt" 2 "no file missing.mid"
check "a drop where no window takes drops fails with its line" fails_at "$scratch/drop-nowhere.txt" 2 "takes drops"

# The session commands: chunk comparisons, whole or one element; the block thread's notes,
# input and transport; typing.
printf 'open\nidle 300\nsave-chunk a.chunk\nclose\n' > "$scratch/save.txt"
run_scenario "$scratch/save.txt" >/dev/null
edit_chunk "$scratch/a.chunk" "$scratch/pads-shown.chunk" padsVisible 1
edit_chunk "$scratch/a.chunk" "$scratch/root-d.chunk" root 2
printf 'expect-chunk-same a.chunk\nexpect-chunk-same root-d.chunk Sequencer\nexpect-chunk-differs root-d.chunk\nexpect-chunk-differs root-d.chunk Dice\nexpect-chunk-same pads-shown.chunk Dice\nexpect-chunk-same pads-shown.chunk\n' > "$scratch/same.txt"
printf 'expect-chunk-same a.chunk Dice\nexpect-chunk-differs pads-shown.chunk Dice\n' > "$scratch/differs.txt"
printf 'expect-chunk-same a.chunk Dicey\n' > "$scratch/no-element.txt"
# The awaited forms pass once the comparison holds, and fail at the bound with what differs.
printf 'await-chunk-same a.chunk Dice\nawait-chunk-differs root-d.chunk Dice\nawait-chunk-same pads-shown.chunk\n' > "$scratch/await-same.txt"
# (The note checks need no editor; where one is open the sequencer is on, so the sequencer
# mask's moving circle is not painted: that paint trips AddressSanitizer inside the toolkit.)
# (The checks that fail wait a second for what must not come: that time is what they check.)
printf 'idle 300\nmidi-mark\nidle 300\nexpect-notes-since-mark 1000\n' > "$scratch/no-notes.txt"
printf 'load-chunk seq.chunk\nopen\nidle 300\nmidi-mark\nblock-input on\nexpect-notes-since-mark\nblock-input off\nexpect-all-ended\nclose\n' > "$scratch/input.txt"
# (Its note is awaited before the check: a slow build might not have played it yet.)
printf 'load-chunk seq.chunk\nopen\nidle 300\nmidi-mark\npress 176 735\nexpect-notes-since-mark\nexpect-all-ended 1000\n' > "$scratch/held.txt"
printf 'load-chunk seq.chunk\nopen\nidle 300\nmidi-mark\nidle 500\nexpect-chunk enabled="1"\ntransport play\nexpect-notes-since-mark\ntransport stop\nexpect-all-ended\nclose\n' > "$scratch/transport.txt"
printf 'transport play\n' > "$scratch/no-thread.txt"
printf 'open\nidle 300\ntype caf\xc3\xa9\n' > "$scratch/type.txt"
edit_chunk "$scratch/a.chunk" "$scratch/seq.chunk" enabled 1
set_chords "$scratch/seq.chunk" "$scratch/seq.chunk" RobotChordsState 0:4:60 4:4:65

check "the chunk compares whole or by one top-level element, each way" \
    fails_at "$scratch/same.txt" 6 "the chunk differs from pads-shown.chunk at character"
check "a chunk the same as the saved one fails expect-chunk-differs" \
    fails_at "$scratch/differs.txt" 2 "the Dice is the same as in pads-shown.chunk"
check "a comparison by an element the chunk lacks fails" fails_at "$scratch/no-element.txt" 1 "holds no element Dicey"
check "an awaited comparison that never holds fails at the tool's bound with what differs" \
    with_wait_bound 1000 fails_at "$scratch/await-same.txt" 3 "the chunk differs from pads-shown.chunk at character"
check "with the block thread quiet and nothing played no note-on follows the mark" \
    fails_at "$scratch/no-notes.txt" 4 "no note-on since the mark" --block-thread quiet
check "block-input on plays notes through the plug-in; off, every one ends" \
    run_scenario "$scratch/input.txt" --block-thread quiet
check "a held key is a note not yet ended" fails_at "$scratch/held.txt" 7 "notes still sounding" --block-thread quiet
check "the host transport plays the sequence and its stop ends every note" \
    run_scenario "$scratch/transport.txt" --block-thread quiet
check "transport needs the block thread" fails_at "$scratch/no-thread.txt" 1 "no block thread"
check "a character no key makes fails the typing" fails_at "$scratch/type.txt" 3 "no key types"

no_display() {
    local err
    err="$(env -u DISPLAY "$host" --scenario "$scratch/unknown.txt" "$plugin" 2>&1 >/dev/null)"
    local status=$?
    [ $status -eq 1 ] && grep -q "no X display" <<<"$err"
}
check "with no display the tool says so and fails" no_display

# A window manager still starting when the tool maps its window. openbox owns the screen and sets
# _NET_SUPPORTING_WM_CHECK before it has read its theme and adopted the windows already there;
# a map request that reaches it meanwhile it can take off its connection during the rest of its
# start and then wait for the next event, and the window is never shown. Here it is held still
# from the moment it sets that property for three seconds, which is the point: time for the tool
# to load the plug-in and ask for its window while the manager is not looking. The tool opens its
# window only once the manager answers a request from its event loop, so the window is shown.
printf 'open\nclose\n' > "$scratch/open-close.txt"
opens_under_a_window_manager_held_in_its_start() {
    (cd "$scratch" && within_limit bash "$x_server" -s "-screen 0 2560x1600x24 -dpi 96" bash -c '
        openbox --sm-disable >/dev/null 2>&1 &
        wm=$!
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
            kill -0 "$wm" || exit 1
            sleep 0.005
        done
        kill -STOP "$wm"
        (sleep 3; kill -CONT "$wm") &
        "$@"
        status=$?
        kill -CONT "$wm"
        kill "$wm"
        wait "$wm"
        exit $status' bash "$host" --window-manager --scenario "$scratch/open-close.txt" "$plugin") >"$scratch/held-wm.log" 2>&1 \
        || { grep -E "^FAILED|tunehive-host:" "$scratch/held-wm.log"; return 1; }
}
check "a window manager held still in its start still shows the host window once it runs" \
    opens_under_a_window_manager_held_in_its_start

finish
