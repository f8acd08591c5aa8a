# The library's packs in a real host window, on a library seeded before the plug-in loads: a
# user preset, a small cover in the image cache, and a library file with "Pack A" holding that
# preset and "Pack B" with the cover.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

seed_pack_library

check "a pack row of the seeded library selects its pack and shows its header" \
    run_scenario "$scenarios/library_pack.txt"
finish
