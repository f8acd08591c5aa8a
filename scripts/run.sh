#!/usr/bin/env bash
# The main job: build the plug-in, install it into ~/.vst and play a few notes through it
# with the headless host, showing what a host sees of the installed file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUNEHIVE_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Tunehive_VST tunehive-host -j "$jobs"

plugin="$(find "$build/Tunehive_artefacts" -path '*/VST/Tunehive.so' | head -n 1)"
mkdir -p "$HOME/.vst"
install -m 0755 "$plugin" "$HOME/.vst/Tunehive.so"
echo "installed $HOME/.vst/Tunehive.so"
echo

"$build/tools/host/tunehive-host" --play --tempo 120 --notes 60,64,67 "$HOME/.vst/Tunehive.so"
