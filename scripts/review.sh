#!/usr/bin/env bash
# Regenerates every picture of the interface tests and lays out the review's contact sheets:
# builds the view tests, the plug-in and the host tool (the build tree and compiler cache of
# scripts/test.sh), runs the view tests under a virtual display, runs the host editor
# scenarios with the host review at all four sizes, then lays out one contact sheet a size
# and writes index.md beside the pictures. Everything lands in the build tree's screenshots/.
#
#   scripts/review.sh            the pictures, the sheets and the index
#   scripts/review.sh --readme   also copies the pictures the README shows into docs/images/
#
# A failing test does not stop the pictures: the script goes on, and exits non-zero at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${TUNEHIVE_BUILD_ROOT:-$root}"
build="$out/build"
jobs="${TUNEHIVE_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tunehive-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

readme=0
for arg in "$@"; do
    case "$arg" in
        --readme) readme=1 ;;
        *) echo "usage: $0 [--readme]" >&2; exit 2 ;;
    esac
done

step() { echo; echo "==== $* ($(date +%T))"; }
status=0
# Runs a step and remembers a failure without stopping.
keep_going() { "$@" || status=1; }

step "build: view tests, plug-in, host tool"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target ui_tests Tunehive_VST tunehive-host

shots="$build/screenshots"
mkdir -p "$shots"
export TUNEHIVE_SCREENSHOT_DIR="$shots"
sheet_case='ReviewContactSheet.SheetsOfTheHostReviewAndTheIndex'

step "view tests under a virtual display (offscreen ones, then window ones)"
keep_going bash -c "cd '$build' && bash '$root/tests/support/with_x_server.sh' -s '-screen 0 1280x1024x24 -noreset' ctest --output-on-failure -j '$jobs' -L '^ui(_picture)?\$' -E '$sheet_case'"
keep_going bash -c "cd '$build' && bash '$root/tests/support/with_x_server.sh' -s '-screen 0 1280x1024x24 -noreset' ctest --output-on-failure -j '$jobs' -L '^ui_window(_picture)?\$'"

step "host editor scenarios, the review at 1024x768, 820x615, 256x192 and 2048x1536"
# The review at four sizes takes several times its test's limit, which is set for one: it runs
# here without ctest.
keep_going bash -c "cd '$build' && ctest --output-on-failure -j '$jobs' -L '^host_window\$' -E '^host_editor_review\$'"
keep_going env TUNEHIVE_REVIEW_SIZES='1024x768 820x615 256x192 2048x1536' \
    bash "$root/tests/host/editor_review.sh" "$build/tools/host/tunehive-host" \
    "$build/Tunehive_artefacts/RelWithDebInfo/VST/Tunehive.so"

step "contact sheets and index"
keep_going "$build/tests/ui_tests" --gtest_filter="$sheet_case"

if [ "$readme" -eq 1 ]; then
    step "README pictures into docs/images/"
    for name in $(grep -oE 'docs/images/[A-Za-z0-9_.-]+\.png' "$root/README.md" | sort -u); do
        picture="$shots/$(basename "$name")"
        if [ -f "$picture" ]; then
            cp "$picture" "$root/$name"
            echo "copied  $name"
        else
            echo "MISSING $name: no $(basename "$name") in $shots"
            status=1
        fi
    done
fi

step "done"
ls "$shots"/contact_sheet_*.png 2>/dev/null | sed 's/^/sheet   /' || echo "no contact sheets (no host review captures)"
echo "index   $shots/index.md"
[ "$status" -eq 0 ] || echo "some steps failed: see above"
exit "$status"
