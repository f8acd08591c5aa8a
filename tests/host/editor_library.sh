# The library's packs in a real host window, on a library seeded before the plug-in loads: a
# user preset, a small cover in the image cache, and a library file with "Pack A" holding that
# preset and "Pack B" with the cover.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

presets="$XDG_DATA_HOME/Brindlewick/Tunehive/Presets"
mkdir -p "$presets/User" "$presets/ImageCache"
cp "$(dirname "${BASH_SOURCE[0]}")/../plugin/fixtures/default-preset.bwp" "$presets/User/Seeded.bwp"
echo "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAEklEQVR4nGN40GDwHx9mGBkKAHNUo8FfKLFnAAAAAElFTkSuQmCC" \
    | base64 -d >"$presets/ImageCache/cover.png"
printf '%s\r\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<com.brindlewick.tunehive_PresetLibrary>' \
    '  <Packs>' \
    '    <Pack name="Pack A" author="" description="" image=""><P>USeeded</P></Pack>' \
    '    <Pack name="Pack B" author="" description="" image="cover"/>' \
    '  </Packs>' \
    '</com.brindlewick.tunehive_PresetLibrary>' >"$presets/library.bwx"

check "a pack row of the seeded library selects its pack and shows its header" \
    run_scenario "$scenarios/library_pack.txt"
finish
