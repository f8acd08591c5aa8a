# Sourced by the editor scenarios after common.bash: each runs the host tool on its own X
# server (no window manager, 96 dpi, so the plug-in's scale is 1 and sizes are pixels).
scenarios="$(realpath "$(dirname "${BASH_SOURCE[0]}")/scenarios")"
host="$(realpath "$host")"
plugin="$(realpath "$plugin")"
export TUNEHIVE_SCREENSHOT_DIR="${TUNEHIVE_SCREENSHOT_DIR:-$PWD/screenshots}"
mkdir -p "$TUNEHIVE_SCREENSHOT_DIR"

# run_scenario FILE [tool options...]: the scenario's output goes to $scratch/FILE.log.
run_scenario() {
    local file="$1"; shift
    local log="$scratch/$(basename "$file").log"
    # The scenario files name their chunk files relative to the scratch folder.
    (cd "$scratch" && timeout 240 xvfb-run -a -s "-screen 0 2560x1600x24 -dpi 96" \
        "$host" --scenario "$file" "$@" "$plugin") >"$log" 2>&1
    local status=$?
    # JUCE's own checks, on in debug builds, report on stderr without failing the process.
    if grep -E "Leaked objects detected|JUCE Assertion failure" "$log"; then
        [ $status -ne 0 ] || status=3
    fi
    grep -E "^(FAILED|X error|X I/O|size request|editor rect|block thread)" "$log" || true
    if [ $status -ne 0 ]; then
        echo "--- the last lines of $(basename "$file"), exit status $status:"
        grep -v '^ALSA' "$log" | tail -n 12
    fi
    return $status
}

# edit_chunk IN OUT NAME VALUE: the chunk with one root attribute changed, its length fixed.
edit_chunk() {
    python3 - "$@" <<'PY'
import re, struct, sys
src, dst, name, value = sys.argv[1:5]
data = open(src, 'rb').read()
xml = data[8:-1].decode('utf-8')
xml, n = re.subn(r'\b%s="[^"]*"' % re.escape(name), '%s="%s"' % (name, value), xml, count=1)
if n != 1:
    sys.exit('no attribute ' + name)
body = xml.encode('utf-8')
open(dst, 'wb').write(b'VC2!' + struct.pack('<I', len(body)) + body + b'\0')
PY
}

# set_chords IN OUT ELEMENT FIRST:STEPS[:NOTE[:LOCK]]...: the chunk with the chord list
# ELEMENT (RobotChordsState, HumanChordsState or PadsState) replaced by the chords given, one
# argument each, and its chordsCount set to match; the reader gives every other field of a
# chord its default. No chord arguments empty the list.
set_chords() {
    python3 - "$@" <<'PY'
import re, struct, sys
if len(sys.argv) < 4:
    sys.exit('usage: set_chords IN OUT ELEMENT FIRST:STEPS[:NOTE[:LOCK]]...')
src, dst, element = sys.argv[1:4]
if element not in ('RobotChordsState', 'HumanChordsState', 'PadsState'):
    sys.exit('no chord list named ' + element)
chords = []
for chord in sys.argv[4:]:
    fields = chord.split(':')
    if not 2 <= len(fields) <= 4 or not all(f.isdigit() for f in fields):
        sys.exit('a chord is FIRST:STEPS[:NOTE[:LOCK]], not ' + chord)
    names = ('firstStep', 'steps', 'note', 'lock')
    chords.append('<chord %s/>' % ' '.join('%s="%s"' % (n, f) for n, f in zip(names, fields)))
data = open(src, 'rb').read()
xml = data[8:-1].decode('utf-8')
pattern = re.compile(r'<%s\b[^>]*?(?:/>|>.*?</%s>)' % (element, element), re.S)
replacement = '<%s chordsCount="%d">%s</%s>' % (element, len(chords), ''.join(chords), element)
xml, n = pattern.subn(lambda m: replacement, xml, count=1)
if n != 1:
    sys.exit('no element ' + element)
body = xml.encode('utf-8')
open(dst, 'wb').write(b'VC2!' + struct.pack('<I', len(body)) + body + b'\0')
PY
}

# write_scale_midi FILE: a type-0 MIDI file of C D E F G A B from middle C on channel 1, each
# an eighth note (960 ticks a quarter) starting a quarter note after the one before.
write_scale_midi() {
    python3 - "$@" <<'PY'
import struct, sys
if len(sys.argv) != 2:
    sys.exit('usage: write_scale_midi FILE')

def delta(ticks):
    out = [ticks & 0x7f]
    ticks >>= 7
    while ticks:
        out.insert(0, 0x80 | (ticks & 0x7f))
        ticks >>= 7
    return bytes(out)

track = b''
for i, note in enumerate((60, 62, 64, 65, 67, 69, 71)):
    track += delta(0 if i == 0 else 480) + bytes((0x90, note, 100))
    track += delta(480) + bytes((0x80, note, 0))
track += delta(0) + b'\xff\x2f\x00'
data = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 960) + b'MTrk' + struct.pack('>I', len(track)) + track
open(sys.argv[1], 'wb').write(data)
PY
}

# seed_pack_library: a library in the data folder before the plug-in loads: a user preset
# "Seeded", a small cover "cover" in the image cache, "Pack A" holding that preset and "Pack B"
# with the cover.
seed_pack_library() {
    local presets="$XDG_DATA_HOME/Brindlewick/Tunehive/Presets"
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
}
