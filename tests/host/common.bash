# Sourced by the host-tool scenarios: arguments, a private data folder and a scratch folder.
# Usage of every scenario: bash SCRIPT <tunehive-host> <Tunehive.so>
set -euo pipefail

host="${1:?usage: $0 <tunehive-host> <Tunehive.so>}"
plugin="${2:?usage: $0 <tunehive-host> <Tunehive.so>}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The plug-in keeps its files below XDG_DATA_HOME: never the real home in a test run.
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME"

# Debian's python3, for which scripts/setup.sh installs python3-mido, rather than the first
# python3 on PATH: a version manager's shim there starts a few shells on every call, a second of
# processor time each, and the scenarios call python for every chunk they edit and every
# picture they read.
if [ -x /usr/bin/python3 ]; then
    python3=/usr/bin/python3
else
    python3=python3
fi

failures=0
check() {
    local what="$1"; shift
    if "$@"; then
        echo "ok      $what"
    else
        echo "FAILED  $what"
        failures=$((failures + 1))
    fi
}

finish() {
    echo "$failures checks failed"
    [ "$failures" -eq 0 ]
}

run_host() {
    "$host" "$@" "$plugin" 2>/dev/null
}

# The MIDI the plug-in sent, one event a line with fields
#   out block B + OFFSET KIND ...   e.g.  out block 0 + 0 note on ch 1 note 60 velocity 100
out_events() {
    awk '$1 == "out" { sub(/\+/, "+ "); $0 = $0; print }'
}
