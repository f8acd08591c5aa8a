#!/usr/bin/env bash
# The main job: build the plug-in, install it into ~/.vst, restore an eight-bar progression
# into the installed file through its state chunk, play it with the headless host and write
# the MIDI it answers as a standard MIDI file in the build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUNEHIVE_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Tunehive_VST tunehive-host -j "$jobs"

plugin="$(find "$build/Tunehive_artefacts" -path '*/VST/Tunehive.so' | head -n 1)"
mkdir -p "$HOME/.vst"
# Installed without its line tables (a third of the size); the build keeps the full
# file. The stripped copy is made beside the destination and moved over it, so a host
# scanning the folder never loads half a file.
staged="$(mktemp "$HOME/.vst/.Tunehive.so.XXXXXX")"
trap 'rm -f "$staged"' EXIT
strip --strip-unneeded -o "$staged" "$plugin"
chmod 0755 "$staged"
mv -f "$staged" "$HOME/.vst/Tunehive.so"
echo "installed $HOME/.vst/Tunehive.so"
echo

"$build/tools/host/tunehive-host" --main-job "$build/tunehive-main-job.mid" "$HOME/.vst/Tunehive.so"
