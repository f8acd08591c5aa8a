#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the main build (plug-in,
# host tool, unit tests, benchmarks), a short libFuzzer run over the state chunk, the unit tests
# and the plug-in under AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded tests
# under ThreadSanitizer. The view tests run under xvfb-run in the main and ASan builds.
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
run_tests() {
    local dir="$1"
    local skip=()
    local rest='^ui'
    if [ "${2:-}" = no-pictures ]; then
        skip=(-LE picture)
        rest='^ui|picture'
    fi
    (cd "$dir" && ctest --output-on-failure -j "$jobs" -LE "$rest")
    if [ -n "$(cd "$dir" && ctest -N -L '^ui' "${skip[@]}" | grep -E '^ +Test +#')" ]; then
        (cd "$dir" && xvfb-run -a ctest --output-on-failure -j "$jobs" -L '^ui(_picture)?$' "${skip[@]}")
        # The window tests get a display of their own: a window of another test process on the
        # same display can take the focus or the pointer in the middle of a press.
        (cd "$dir" && xvfb-run -a ctest --output-on-failure -j "$jobs" -L '^ui_window(_picture)?$' "${skip[@]}")
        if [ "${2:-}" != no-pictures ]; then
            (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j "$jobs" -L '^ui(_picture)?$')
        fi
    fi
}

# The host review captures and probes every editor state at 1024x768 only here; all four
# sizes take several minutes more, so scripts/review.sh runs them.
export TUNEHIVE_REVIEW_SIZES="${TUNEHIVE_REVIEW_SIZES:-1024x768}"

step "main build"
configure "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$out/build" -j "$jobs"
run_tests "$out/build"

step "benchmarks (a short run: the numbers are for reading; only a stuck note or a failed check fails it)"
bench_data="$(mktemp -d)"
XDG_DATA_HOME="$bench_data" "$out/build/benchmarks/tunehive_bench" --benchmark_min_time=0.05
rm -rf "$bench_data"

step "libFuzzer: the state chunk entry for 60 s, seeded with the golden documents"
CC=clang-14 CXX=clang++-14 configure "$out/build-fuzz" -DCMAKE_BUILD_TYPE=Debug \
    -DTUNEHIVE_SANITIZE=address,undefined -DTUNEHIVE_FUZZ=ON \
    -DTUNEHIVE_BUILD_PLUGIN=OFF -DTUNEHIVE_BUILD_TESTS=OFF -DTUNEHIVE_BUILD_BENCHMARKS=OFF
cmake --build "$out/build-fuzz" -j "$jobs" --target state_chunk_fuzzer
fuzz_work="$(mktemp -d)"
mkdir -p "$fuzz_work/corpus" "$fuzz_work/seeds"
cp "$root"/tests/plugin/fixtures/default-*.* "$root"/tests/plugin/fixtures/fuzz/* "$fuzz_work/seeds/" 2>/dev/null || true
# And the states a few soak scenarios end with: full lists, pads, odd settings.
XDG_DATA_HOME="$fuzz_work" "$out/build/tools/host/tunehive-soak" --seeds 16 --blocks 300 --save-chunks "$fuzz_work/seeds" \
    "$out/build/Tunehive_artefacts/RelWithDebInfo/VST/Tunehive.so" >/dev/null 2>&1 || true
# A crashing input is written to build-fuzz/crash-*; keep it under tests/plugin/fixtures/fuzz.
status=0
# An input that takes more than a few seconds is a hang, and fails like a crash.
ASAN_OPTIONS=detect_leaks=0 "$out/build-fuzz/tests/fuzz/state_chunk_fuzzer" -max_total_time=60 -timeout=5 \
    -dict="$root/tests/fuzz/state_chunk.dict" \
    -artifact_prefix="$out/build-fuzz/" "$fuzz_work/corpus" "$fuzz_work/seeds" >"$fuzz_work/log" 2>&1 || status=$?
grep -v -e "JUCE Assertion" -e "^ALSA" "$fuzz_work/log" | tail -n 40 || true
rm -rf "$fuzz_work"
[ "$status" -eq 0 ]
drop_tree "$out/build-fuzz"
# The main tree served the fuzzer its seeds, and the stages below need nothing of it.
drop_tree "$out/build"

step "AddressSanitizer + UndefinedBehaviorSanitizer"
configure "$out/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTUNEHIVE_SANITIZE=address,undefined \
    -DTUNEHIVE_BUILD_BENCHMARKS=OFF
cmake --build "$out/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:suppressions=$root/tests/asan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests "$out/build-asan" no-pictures
drop_tree "$out/build-asan"

step "ThreadSanitizer"
configure "$out/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNEHIVE_SANITIZE=thread \
    -DTUNEHIVE_BUILD_PLUGIN=OFF -DTUNEHIVE_BUILD_BENCHMARKS=OFF
# The offscreen view tests that have threads at work (tests/CMakeLists.txt picks them; label
# ui, not ui_window) run here too, without a display; the layout and picture checks
# (ui_picture) only run in the main build.
tsan_targets=$(cd "$root/tests" && for area in framework model engine plugin ui; do
    ls "$area"/*_test.cpp >/dev/null 2>&1 && echo "${area}_tests"; done || true)
if [ -n "$tsan_targets" ]; then
    cmake --build "$out/build-tsan" -j "$jobs" --target $tsan_targets
    labels=$(echo $tsan_targets | sed 's/_tests//g; s/ /|/g')
    (cd "$out/build-tsan" && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan-suppressions.txt" \
        ctest --output-on-failure -j "$jobs" -L "^($labels)\$")
fi

drop_tree "$out/build-tsan"

step "all tests passed"
