#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the main build (plug-in,
# host tool, unit tests, benchmarks), a short libFuzzer run over the state chunk, the unit tests
# and the plug-in under AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded tests
# under ThreadSanitizer. The view tests run under xvfb-run in the main and ASan builds.
#
# The sanitizer builds compile in the background, at the lowest priority, while the main
# build's tests run: those mostly wait on editors, windows and idle timers, and leave the
# processors half idle. A test keeps its processor whenever it wants it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${TUNEHIVE_BUILD_ROOT:-$root}"
jobs="$(nproc)"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tunehive-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths inside the checkout are hashed relative to it, so a fresh clone or a second work tree
# reuses objects compiled by another one.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# On a miss ccache would run the preprocessor once more just to hash the result; in depend
# mode it hashes the files the compiler's own dependency list names instead.
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"

bash "$root/scripts/setup.sh"

configure() {
    local dir="$1"; shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

step() { echo; echo "==== $* ($(date +%T))"; }

# With TUNEHIVE_DROP_BUILD_TREES=1 (CI's run) a build tree is removed as soon as its stage has
# passed: the four trees together take about eight gigabytes, one at a time four and a half at
# most (ASan's). A failed stage stops the script first and leaves its tree to look into.
drop_tree() {
    if [ "${TUNEHIVE_DROP_BUILD_TREES:-0}" = 1 ]; then
        rm -rf "$1"
    fi
}

# ctest in one build tree. The view tests (labels ui and ui_window, and ui_picture and
# ui_window_picture for the pure layout and picture checks) run under a virtual X display, the
# window tests on a display of their own where they take turns (they hold a ctest resource
# lock); the offscreen ones then run again with no display at all, as they must pass there
# too. With "no-pictures" (the sanitizer builds) every test whose label holds "picture" is left
# out, and so is the second offscreen run: a sanitizer cannot find more in a layout or a
# picture than the main build does, which runs them all, and the views drawn again without a
# display run the code they ran with one but for the display's lookup.
# The virtual display of the view tests: a screen of its own, with a server that does not
# reset when its last client leaves. One test process after another takes it, and a server in
# the middle of such a reset refuses the next process's connection (seen under load): its X
# atoms then go missing for its windows, or its display never opens.
xvfb=(bash "$root/tests/support/with_x_server.sh" -s "-screen 0 1280x1024x24 -noreset")

# The editor scenarios (label host_window) mostly wait on the editor's idle time, each scenario
# on an X server of its own: they run in a ctest of their own beside all the other tests of the
# tree, and their output follows the others'. A stage that fails stops them. In the main build
# they take a third of a processor each and run $jobs at a time; under the sanitizers they keep
# three quarters of one busy, and a quarter as many run at once (one on two processors), so that
# the tests together ask for little more than the processors there are: overloaded further, the
# instrumented build is too slow for a scenario's waits.
background=()
trap 'for group in "${background[@]}"; do kill -- -"$group" 2>/dev/null || true; done' EXIT

run_tests() {
    local dir="$1"
    local skip=()
    local rest='^ui|^host_window$'
    if [ "${2:-}" = no-pictures ]; then
        skip=(-LE picture)
        rest='^ui|^host_window$|picture'
    fi
    local editors="" editor_log="$dir/editor-scenarios.log"
    if [ -n "$(cd "$dir" && ctest -N -L '^host_window$' | grep -E '^ +Test +#')" ]; then
        set -m
        local editor_jobs="$jobs"
        if [ "${2:-}" = no-pictures ]; then
            editor_jobs=$(( jobs / 4 > 1 ? jobs / 4 : 1 ))
        fi
        (cd "$dir" && exec ctest --output-on-failure -j "$editor_jobs" -L '^host_window$') >"$editor_log" 2>&1 &
        editors=$!
        set +m
        background+=("$editors")
    fi
    (cd "$dir" && ctest --output-on-failure -j "$jobs" -LE "$rest")
    if [ -n "$(cd "$dir" && ctest -N -L '^ui' "${skip[@]}" | grep -E '^ +Test +#')" ]; then
        (cd "$dir" && "${xvfb[@]}" ctest --output-on-failure -j "$jobs" -L '^ui(_picture)?$' "${skip[@]}")
        # The window tests get a display of their own: a window of another test process on the
        # same display can take the focus or the pointer in the middle of a press.
        (cd "$dir" && "${xvfb[@]}" ctest --output-on-failure -j "$jobs" -L '^ui_window(_picture)?$' "${skip[@]}")
        if [ "${2:-}" != no-pictures ]; then
            (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j "$jobs" -L '^ui(_picture)?$')
        fi
    fi
    if [ -n "$editors" ]; then
        local status=0
        wait "$editors" || status=$?
        echo
        echo "---- the editor scenarios, run beside the tests above"
        cat "$editor_log"
        [ "$status" -eq 0 ] || { echo "the editor scenarios failed" >&2; return 1; }
    fi
}

# Every editor scenario's time against its bound, a line each, kept outside the build trees
# (which CI drops): "SCRIPT time SCENARIO: N s of its bound M s".
export TUNEHIVE_SCENARIO_TIMES="$out/scenario-times.log"
rm -f "$TUNEHIVE_SCENARIO_TIMES"

# The host review captures and probes every editor state at 1024x768 only here; all four
# sizes take several minutes more, so scripts/review.sh runs them.
export TUNEHIVE_REVIEW_SIZES="${TUNEHIVE_REVIEW_SIZES:-1024x768}"

step "main build"
configure "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$out/build" -j "$jobs"

# The sanitizer builds, one after the other, in a process group of their own (so that a failed
# stage can stop them). Both are clang's, as the main build is (CMakeLists.txt), even where CC
# or CXX names another compiler for that one: clang compiles the instrumented code in about two
# thirds of the time GCC takes, and its ThreadSanitizer runs the tests a third faster. The
# ASan build carries the fuzzer's coverage too, so that the fuzzer links from the same objects.
# Each writes its output to a log, shown when its stage begins.
asan_log="$out/build-asan.log"
tsan_log="$out/build-tsan.log"
asan_built="$out/build-asan.built"
rm -f "$asan_log" "$tsan_log" "$asan_built"
# ThreadSanitizer runs the tests of every area; tests/CMakeLists.txt picks the view tests that
# have threads at work (label ui, not ui_window); the layout and picture checks (ui_picture)
# only run in the main build.
tsan_targets=$(cd "$root/tests" && for area in framework model engine plugin ui; do
    ls "$area"/*_test.cpp >/dev/null 2>&1 && echo "${area}_tests"; done || true)
set -m
(
    set -e
    CC=clang-14 CXX=clang++-14 configure "$out/build-asan" -DCMAKE_BUILD_TYPE=Debug \
        -DTUNEHIVE_SANITIZE=address,undefined -DTUNEHIVE_FUZZ=ON -DTUNEHIVE_BUILD_BENCHMARKS=OFF
    nice -n 19 cmake --build "$out/build-asan" -j "$jobs"
    touch "$asan_built"
    if [ -n "$tsan_targets" ]; then
        CC=clang-14 CXX=clang++-14 configure "$out/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTUNEHIVE_SANITIZE=thread -DTUNEHIVE_BUILD_PLUGIN=OFF -DTUNEHIVE_BUILD_BENCHMARKS=OFF >>"$tsan_log" 2>&1
        nice -n 19 cmake --build "$out/build-tsan" -j "$jobs" --target $tsan_targets >>"$tsan_log" 2>&1
    fi
) >"$asan_log" 2>&1 &
sanitizer_builds=$!
set +m
background+=("$sanitizer_builds")

# Once the script waits for a background build, no test is left beside it to keep the
# processors for: the build gets the script's own priority back, or other work on the machine at
# ordinary priority (a busy processor, another job) would starve it to a crawl. Every process of
# the build is reniced, parents first; the ones they start later inherit the value, and the
# wait repeats the renice for those started in between. (Raising a priority takes root or a
# raised nice limit; without either the build goes on as it was.)
raise_build_priority() {
    local own level all=()
    own="$(nice)"
    level=("$sanitizer_builds")
    while ((${#level[@]})); do
        all+=("${level[@]}")
        read -r -a level <<<"$(pgrep -d ' ' -P "$(IFS=,; echo "${level[*]}")" || true)"
    done
    renice -n "$own" -p "${all[@]}" >/dev/null 2>&1 || true
}

# wait_for_build LOG [MARKER]: until MARKER exists (or, without one, the background builds
# have ended); then the build's output. A failed build fails the script.
wait_for_build() {
    local log="$1" marker="${2:-}" status=0
    if [ -n "$marker" ]; then
        while [ ! -e "$marker" ] && kill -0 "$sanitizer_builds" 2>/dev/null; do raise_build_priority; sleep 2; done
        [ -e "$marker" ] || wait "$sanitizer_builds" || status=$?
        [ -e "$marker" ] || [ "$status" -ne 0 ] || status=1
    else
        while kill -0 "$sanitizer_builds" 2>/dev/null; do raise_build_priority; sleep 2; done
        wait "$sanitizer_builds" || status=$?
    fi
    cat "$log"
    if [ "$status" -ne 0 ]; then
        echo "the build in the background failed (status $status)" >&2
        exit 1
    fi
}

run_tests "$out/build"

step "benchmarks (a short run: the numbers are for reading; only a stuck note or a failed check fails it)"
bench_data="$(mktemp -d)"
XDG_DATA_HOME="$bench_data" "$out/build/benchmarks/tunehive_bench" --benchmark_min_time=0.05
rm -rf "$bench_data"

# The fuzzer's seeds: the golden documents, and the states a few soak scenarios end with (full
# lists, pads, odd settings), played through the main build's plug-in file.
fuzz_work="$(mktemp -d)"
mkdir -p "$fuzz_work/corpus" "$fuzz_work/seeds"
cp "$root"/tests/plugin/fixtures/default-*.* "$root"/tests/plugin/fixtures/fuzz/* "$fuzz_work/seeds/" 2>/dev/null || true
XDG_DATA_HOME="$fuzz_work" "$out/build/tools/host/tunehive-soak" --seeds 16 --blocks 300 --save-chunks "$fuzz_work/seeds" \
    "$out/build/Tunehive_artefacts/RelWithDebInfo/VST/Tunehive.so" >/dev/null 2>&1 || true
# The stages below need nothing more of the main tree.
drop_tree "$out/build"

step "AddressSanitizer + UndefinedBehaviorSanitizer build (compiled in the background)"
wait_for_build "$asan_log" "$asan_built"

step "libFuzzer: the state chunk entry for 60 s, seeded with the golden documents"
# A crashing input is written to build-asan/crash-*; keep it under tests/plugin/fixtures/fuzz.
status=0
# An input still running at the tests' wait bound (by their rule for limits, the floor: one
# input needs milliseconds) is a hang, and fails like a crash. The 60 s are the run's length.
source "$out/build-asan/test-limits.env"
ASAN_OPTIONS=detect_leaks=0 "$out/build-asan/tests/fuzz/state_chunk_fuzzer" -max_total_time=60 \
    -timeout=$((TUNEHIVE_WAIT_BOUND_MS / 1000)) \
    -dict="$root/tests/fuzz/state_chunk.dict" \
    -artifact_prefix="$out/build-asan/" "$fuzz_work/corpus" "$fuzz_work/seeds" >"$fuzz_work/log" 2>&1 || status=$?
grep -v -e "JUCE Assertion" -e "^ALSA" "$fuzz_work/log" | tail -n 40 || true
rm -rf "$fuzz_work"
[ "$status" -eq 0 ]

step "AddressSanitizer + UndefinedBehaviorSanitizer tests"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:suppressions=$root/tests/asan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests "$out/build-asan" no-pictures
drop_tree "$out/build-asan"
rm -f "$asan_built"

step "ThreadSanitizer build (compiled in the background)"
wait_for_build "$tsan_log"

step "ThreadSanitizer"
if [ -n "$tsan_targets" ]; then
    labels=$(echo $tsan_targets | sed 's/_tests//g; s/ /|/g')
    (cd "$out/build-tsan" && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan-suppressions.txt" \
        ctest --output-on-failure -j "$jobs" -L "^($labels)\$")
fi
drop_tree "$out/build-tsan"
rm -f "$asan_log" "$tsan_log"

step "all tests passed"
