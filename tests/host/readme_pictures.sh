# Every picture the README shows is committed under docs/images/ and decodes as a PNG. The
# pictures are the walkthrough's captures, copied there by scripts/review.sh --readme; nothing
# compares their contents.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
root="$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")"

mapfile -t pictures < <(grep -o '(docs/images/[^)]*)' "$root/README.md" | tr -d '()' | sort -u)
check "the README shows pictures from docs/images/" test "${#pictures[@]}" -gt 0

decodes() {
    PYTHONPATH="$root/tests/host" "$python3" -c '
import sys
from png_read import read_png
w, h, channels, rows = read_png(sys.argv[1])
print("%s: %d x %d" % (sys.argv[1], w, h))' "$1"
}
for picture in "${pictures[@]}"; do
    check "$picture exists and decodes as a PNG" decodes "$root/$picture"
done
finish
