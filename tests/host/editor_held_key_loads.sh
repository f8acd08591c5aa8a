# A key held on the editor's keyboard while the host restores a state that gives the key another
# use: letting it go must end what pressing it started, in the real plug-in and host window. The
# block thread sends no notes of its own, so every note checked is the key's.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/editor.bash"

# learn_key IN OUT ROW NOTE: the chunk with learn row ROW on NOTE (255: the row unlearned).
learn_key() {
    "$python3" - "$@" <<'PY'
import re, struct, sys
src, dst, row, note = sys.argv[1:5]
data = open(src, 'rb').read()
xml = data[8:-1].decode('utf-8')
mapped = '0' if note == '255' else '1'
xml, n = re.subn(r'<Mapping cid="%s"[^>]*/>' % row,
                 '<Mapping cid="%s" mapped="%s" cc="0" trigger="%s"/>' % (row, mapped, note), xml, count=1)
if n != 1:
    sys.exit('no mapping row ' + row)
body = xml.encode('utf-8')
open(dst, 'wb').write(b'VC2!' + struct.pack('<I', len(body)) + body + b'\0')
PY
}

cat >"$scratch/fresh_save.txt" <<'SCENARIO'
open
save-chunk fresh.chunk
close
SCENARIO
check "the fresh chunk is saved" run_scenario "$scratch/fresh_save.txt"

# C4 (note 60) is the keyboard's first key; (176, 735) lies below its black neighbours. Row 26 is
# "Trigger Pad #1", whose pad holds a chord in both states.
key=60
pad_row=26
set_chords "$scratch/fresh.chunk" "$scratch/pads.chunk" PadsState 0:1:55
learn_key "$scratch/pads.chunk" "$scratch/pad_key.chunk" "$pad_row" "$key"

# One case a line: what|the state the key is pressed in|the state restored while it is held.
cases="
a key that played a chord becomes the pad's key|pads.chunk|pad_key.chunk
the pad's key becomes an ordinary key|pad_key.chunk|pads.chunk
"
while IFS='|' read -r what before after; do
    [ -n "$what" ] || continue
    file="$scratch/held_${before%.chunk}_${after%.chunk}.txt"
    cat >"$file" <<SCENARIO
load-chunk $before
open
midi-mark
press 176 735
expect-notes-since-mark
load-chunk $after
release
expect-all-ended
close
SCENARIO
    check "$what while held: its release leaves nothing sounding" run_scenario "$file" --block-thread quiet
done <<<"$cases"
finish
