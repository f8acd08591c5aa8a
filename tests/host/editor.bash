# Sourced by the editor scenarios after common.bash: each runs the host tool on its own X
# server (no window manager, 96 dpi, so the plug-in's scale is 1 and sizes are pixels).
scenarios="$(realpath "$(dirname "${BASH_SOURCE[0]}")/scenarios")"
host="$(realpath "$host")"
# Each scenario starts an X server of its own, so that scenarios and scripts can run side by side.
x_server="$(realpath "$(dirname "${BASH_SOURCE[0]}")/../support/with_x_server.sh")"
plugin="$(realpath "$plugin")"
# The export folder lies under the temporary folder and names its file by the minute: any
# other script exporting in the same minute (the scripts run side by side) would replace the
# file before a check reads it. Each script exports under its own.
export TMPDIR="$scratch/tmp"
mkdir -p "$TMPDIR"
export TUNEHIVE_SCREENSHOT_DIR="${TUNEHIVE_SCREENSHOT_DIR:-$PWD/screenshots}"
mkdir -p "$TUNEHIVE_SCREENSHOT_DIR"

# run_scenario FILE [tool options...]: the scenario's output goes to $scratch/FILE.log. Called
# through under_window_manager, the X server runs openbox as well and the host tool opens
# managed windows; through with_clipboard, a clipboard owner on the display serves a text;
# through focus_on_top_level, the host windows keep the X input focus on themselves.
run_scenario() {
    local file="$1"; shift
    local log="$scratch/$(basename "$file")${window_manager:+.wm}${focus_on_top_level:+.top}.log"
    local wm_log="${log%.log}.openbox.log"
    local tool=("$host")
    if [ -n "${window_manager:-}" ]; then tool+=(--window-manager); fi
    if [ -n "${focus_on_top_level:-}" ]; then tool+=(--focus-on-top-level); fi
    local started=$SECONDS
    # The scenario files name their chunk files relative to the scratch folder.
    (cd "$scratch" && within_limit bash "$x_server" -s "-screen 0 2560x1600x24 -dpi 96" bash -c '
        wm="$1" text="$2" wm_log="$3"
        shift 3
        # xclip owns the clipboard and serves the text from the background until the display goes.
        if [ -n "$text" ]; then
            printf %s "$text" | xclip -selection clipboard 2>/dev/null || exit 1
        fi
        if [ -n "$wm" ]; then
            # What the manager says is kept: a window it never framed is explained there.
            "$wm" --sm-disable >"$wm_log" 2>&1 &
            wm_pid=$!
        fi
        "$@"
        status=$?
        if [ -n "$wm" ]; then
            kill "$wm_pid" 2>/dev/null
            wait "$wm_pid" 2>/dev/null
        fi
        exit $status' bash "${window_manager:-}" "${clipboard:-}" "$wm_log" "${tool[@]}" --scenario "$file" "$@" "$plugin") >"$log" 2>&1
    local status=$?
    # Each scenario's time against its bound, the time that was left of the test's limit less
    # its reserve when it started: the figures a slower machine's margin is read from.
    local bound=""
    if [ -n "${TUNEHIVE_TEST_LIMIT:-}" ]; then
        bound=" of its bound $((TUNEHIVE_TEST_LIMIT - TUNEHIVE_TEST_LIMIT / ${TUNEHIVE_LIMIT_FACTOR:-6} - started)) s"
    fi
    local timing="time    $(basename "$file")${window_manager:+ under $window_manager}: $((SECONDS - started)) s$bound"
    echo "$timing"
    if [ -n "${TUNEHIVE_SCENARIO_TIMES:-}" ]; then
        echo "$(basename "$0" .sh) $timing" >>"$TUNEHIVE_SCENARIO_TIMES"
    fi
    # JUCE's own checks, on in debug builds, report on stderr without failing the process.
    if grep -E "Leaked objects detected|JUCE Assertion failure" "$log"; then
        [ $status -ne 0 ] || status=3
    fi
    grep -E "^(FAILED|X error|X I/O|size request|editor rect|block thread)" "$log" || true
    if [ $status -eq 124 ]; then
        echo "--- $(basename "$file")${window_manager:+ under $window_manager} was ended, or not started, at the test's limit"
    fi
    if [ $status -ne 0 ]; then
        echo "--- the last lines of $(basename "$file")${window_manager:+ under $window_manager}${focus_on_top_level:+ (the focus on the host window itself)}, exit status $status:"
        grep -v '^ALSA' "$log" | tail -n 12
        if [ -s "$wm_log" ]; then
            echo "--- the window manager's last lines:"
            tail -n 40 "$wm_log"
        fi
    fi
    return $status
}

# under_window_manager COMMAND...: COMMAND, with every scenario it runs under openbox (a window
# manager that focuses a window at each click, as desktops do).
under_window_manager() {
    local window_manager=openbox
    "$@"
}

# with_clipboard TEXT COMMAND...: COMMAND, with TEXT on the clipboard of every scenario it runs.
with_clipboard() {
    local clipboard="$1"
    shift
    "$@"
}

# focus_on_top_level COMMAND...: COMMAND, with the host windows of every scenario it runs keeping
# the X input focus on themselves, as GTK's are left under some window managers or with none.
focus_on_top_level() {
    local focus_on_top_level=1
    "$@"
}

# edit_chunk IN OUT NAME VALUE: the chunk with one root attribute changed, its length fixed.
edit_chunk() {
    "$python3" - "$@" <<'PY'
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
    "$python3" - "$@" <<'PY'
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
    "$python3" - "$@" <<'PY'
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

# A python3 that can import mido (Debian's python3-mido), or nothing.
mido_python() {
    local p
    for p in "$python3" python3; do
        if command -v "$p" >/dev/null && "$p" -c 'import mido' 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

# marker_moved BEFORE.png AFTER.png: the step grid's marker (a light disc at y 599 under the
# playing step; step i's column centred at x 73.39 + 28.43 i in the 1024 x 768 window) shows in
# both captures, on different steps.
marker_moved() {
    PYTHONPATH="$(dirname "${BASH_SOURCE[0]}")" "$python3" - "$@" <<'PY'
import sys
from png_read import read_png

def marker_steps(path):
    w, h, channels, rows = read_png(path)
    if (w, h, channels) != (1024, 768, 3):
        sys.exit('%s is %d x %d with %d channels' % (path, w, h, channels))
    lit = []
    for step in range(32):
        x = int(round(73.39 + 28.43 * step))
        if all(abs(v - 0xee) <= 24 for v in rows[599][x * 3:x * 3 + 3]):
            lit.append(step)
    return lit

before, after = marker_steps(sys.argv[1]), marker_steps(sys.argv[2])
print('marker on steps %s, then %s' % (before, after))
if not before or not after or before == after:
    sys.exit('the marker did not move')
PY
}

# midi_export_matches FILE.mid CHUNK: the exported sequence read with mido is a type-0 file at
# 960 ticks a quarter holding the robot chords of the state chunk. The export rolls each chord
# again with the live dice, so velocities and the voices' timing offsets (up to half a second,
# 960 ticks at the export's time unit) are new: each chord of the active range (sixteenth
# steps, 240 ticks) starts notes no earlier than its step and within 960 ticks of it (unless
# that reaches past the export's end), no note-on comes before the first chord or after the last
# one's end plus that offset, and every note-on has its note-off.
midi_export_matches() {
    local python
    python="$(mido_python)" || { echo "no python3 can import mido (scripts/setup.sh installs python3-mido)"; return 1; }
    "$python" - "$@" <<'PY'
import re, sys
import mido

path, chunk = sys.argv[1:3]
xml = open(chunk, 'rb').read()[8:-1].decode('utf-8')
seq = re.search(r'<Sequencer\b[^>]*>', xml).group(0)
attr = lambda text, name: re.search(r'\b%s="([^"]*)"' % name, text).group(1)
if attr(seq, 'noteLength') != '7':
    sys.exit('the sequence is not in sixteenth steps')
if not re.search(r'<HumanChordsState chordsCount="0"', xml):
    sys.exit('the human row is not empty')
low, high = int(attr(seq, 'activeRangeMin')), int(attr(seq, 'activeRangeMax'))
# An empty list is one element "<RobotChordsState .../>"; a full one holds its chords up to
# its closing tag (a lazy match up to the first "/>" would stop after the first chord).
robot = re.search(r'<RobotChordsState\b[^>]*/>|<RobotChordsState\b[^>]*>.*?</RobotChordsState>', xml, re.S).group(0)
chords = []
for c in re.findall(r'<chord\b[^>]*/>', robot):
    first, steps = int(attr(c, 'firstStep')), int(attr(c, 'steps'))
    start, end = max(first, low), min(first + steps, high + 1)
    if start < end:
        chords.append(((start - low) * 240, (end - low) * 240))
if not chords:
    sys.exit('no robot chord in the active range')

midi = mido.MidiFile(path)
if midi.type != 0 or midi.ticks_per_beat != 960 or len(midi.tracks) != 1:
    sys.exit('type %d, %d ticks a quarter, %d tracks' % (midi.type, midi.ticks_per_beat, len(midi.tracks)))
tick, ons, sounding = 0, [], {}
for message in midi.tracks[0]:
    tick += message.time
    if message.type == 'note_on' and message.velocity > 0:
        ons.append((tick, message.velocity))
        sounding[message.note] = sounding.get(message.note, 0) + 1
    elif message.type in ('note_on', 'note_off'):
        sounding[message.note] = sounding.get(message.note, 0) - 1
if any(sounding.values()):
    sys.exit('notes left without their note-off: %s' % {k: v for k, v in sounding.items() if v})
offset = 960
first, last = min(s for s, e in chords), max(e for s, e in chords)
for tick, velocity in ons:
    if not first <= tick < last + offset:
        sys.exit('a note-on at tick %d lies outside the robot chords (%d to %d)' % (tick, first, last))
# The export stops at the range's end: a chord whose offsets may reach past it can be silent.
end = (high - low + 1) * 240
missing = [(s, e) for s, e in chords if s + offset < end and not any(s <= tick <= s + offset for tick, velocity in ons)]
if missing:
    sys.exit('robot chords without a note: %s' % missing)
print('%d note-ons over %d robot chords' % (len(ons), len(chords)))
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
