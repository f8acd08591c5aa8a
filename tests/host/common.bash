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

# Every bound inside a script follows the tests' one rule for limits (tests/CMakeLists.txt).
# ctest hands each script its own limit, TUNEHIVE_TEST_LIMIT seconds, and the rule's factor; the
# script ends what it starts once all but one need (the limit over the factor) of that limit
# has passed, so that a hang is reported here, naming its step, and what the step started (an
# X server, the host tool) is ended and cleaned up before ctest's limit ends the script. Run by
# hand, with no limit given, nothing is bounded. The host tool's own waits take the rule's
# wait bound, TUNEHIVE_WAIT_BOUND_MS (the tool's default is the same).
[ -z "${TUNEHIVE_WAIT_BOUND_MS:-}" ] || export TUNEHIVE_WAIT_BOUND_MS

# within_limit COMMAND...: COMMAND, ended by SIGTERM (its whole process group, by timeout) when
# the time left of the test's limit less its reserve runs out, and by SIGKILL half the reserve
# later; status 124 then, with a line on stderr that says so (the caller names the step). With
# no time left COMMAND is not started (status 124).
within_limit() {
    if [ -z "${TUNEHIVE_TEST_LIMIT:-}" ]; then
        "$@"
        return
    fi
    local reserve=$((TUNEHIVE_TEST_LIMIT / ${TUNEHIVE_LIMIT_FACTOR:-6}))
    local left=$((TUNEHIVE_TEST_LIMIT - reserve - SECONDS))
    if [ "$left" -le 0 ]; then
        echo "not started: the test's limit of ${TUNEHIVE_TEST_LIMIT} s less its reserve of ${reserve} s is spent" >&2
        return 124
    fi
    local status=0
    timeout --kill-after=$(((reserve + 1) / 2)) "$left" "$@" || status=$?
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "ended after ${left} s, at the test's limit of ${TUNEHIVE_TEST_LIMIT} s less its reserve of ${reserve} s" >&2
        status=124
    fi
    return "$status"
}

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
