# The state chunk as a host sees it: its frame, repeat saves, the program chunk, and chunks
# the plug-in must ignore.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

run_host --blocks 0 --save-chunk-before "$scratch/first" --save-chunk "$scratch/second" \
    --save-program-chunk "$scratch/program" >/dev/null
chunk="$scratch/first"
size=$(stat -c %s "$chunk")

le32() { od -An -t u4 -j "$2" -N 4 --endian=little "$1" | tr -d ' '; }

check "chunk starts with \"VC2!\"" test "$(head -c 4 "$chunk")" = "VC2!"
check "length field equals the size minus 9" test "$(le32 "$chunk" 4)" -eq $((size - 9))
check "last byte is 0" test "$(tail -c 1 "$chunk" | od -An -t u1 | tr -d ' ')" -eq 0

text="$(tail -c +9 "$chunk" | head -c $((size - 9)))"
check "the XML is one line" test "$(printf '%s' "$text" | tr -d -c '\r\n' | wc -c)" -eq 0
check "declaration, one space, then the root" \
    test "${text#<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrindlewickChords_state }" != "$text"
start_tag="$(printf '%s' "$text" | grep -o '<BrindlewickChords_state[^>]*>')"
check "the root's last attribute is v=\"1.5.0\"" \
    bash -c '[[ "$1" =~ \ v=\"1\.5\.0\"/?\>$ ]]' _ "$start_tag"

check "two saves are identical" cmp -s "$scratch/first" "$scratch/second"
check "the program chunk is the bank chunk" cmp -s "$scratch/first" "$scratch/program"

# Chunks that must leave the next save byte-identical to the one before.
printf 'VC2!\x12\x00\x00\x00<Other v="1.5.0"/>\x00' > "$scratch/other-tag"
printf 'VC2!\x00\x00\x00\x00' > "$scratch/eight-bytes"
{ printf 'VC3!'; tail -c +5 "$chunk"; } > "$scratch/wrong-magic"
{ printf 'VC2!\x00\x00\x00\x00'; tail -c +9 "$chunk"; } > "$scratch/length-0"

# Hostile ones: a processing instruction followed by text inside the root (a parser that
# loops on it would never return), and about 200 KB of nesting (one that recurses per level
# would overflow the stack). Each is refused at once and whole.
frame() { printf 'VC2!'; printf "%08x" "$(printf '%s' "$1" | wc -c)" | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/' \
    | xargs -0 printf; printf '%s\0' "$1"; }
frame '<BrindlewickChords_state padsVisible="1"><?a?>x</BrindlewickChords_state>' > "$scratch/instruction"
deep="$(printf '<a>%.0s' $(seq 28000))$(printf '</a>%.0s' $(seq 28000))"
frame "<BrindlewickChords_state padsVisible=\"1\">$deep</BrindlewickChords_state>" > "$scratch/nested"

for bad in other-tag eight-bytes wrong-magic length-0 instruction nested; do
    within_limit "$host" --blocks 0 --save-chunk-before "$scratch/before" --load-chunk "$scratch/$bad" \
        --save-chunk "$scratch/after" "$plugin" >/dev/null 2>&1
    check "a chunk with $bad returns" test $? -eq 0
    check "a chunk with $bad changes nothing" cmp -s "$scratch/before" "$scratch/after"
done

finish
