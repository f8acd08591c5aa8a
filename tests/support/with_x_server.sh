#!/usr/bin/env bash
# with_x_server.sh [-s "SERVER ARGS"] COMMAND...: COMMAND on a virtual X server of its own, which
# goes when COMMAND ends; its exit status is COMMAND's.
#
# Any number of these can start at once. A server locks its display number before it listens,
# so of two that try one number one fails at once and the script tries the next: xvfb-run -a
# guesses a free number from the lock files first and gives up after a few tries. The numbers
# start at 100 (from a point picked by the process id, so that runs starting together seldom
# meet), well away from :0, which a program with no DISPLAY (JUCE's offscreen tests) falls back
# on: a test meant to run without a display must never find one of these servers there.
set -u
server_args=(-screen 0 1280x1024x24)
if [ "${1:-}" = -s ]; then
    read -r -a server_args <<<"$2"
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-s \"SERVER ARGS\"] COMMAND..." >&2; exit 2; }

work="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server writes its display number to the pipe once it accepts connections; one that
# cannot start (its number taken) closes the pipe without one.
mkfifo "$work/display"
first=$((100 + $$ % 800))
number=""
for ((candidate = first; candidate < first + 200; candidate++)); do
    Xvfb ":$candidate" -displayfd 3 -nolisten tcp "${server_args[@]}" 3>"$work/display" >"$work/server.log" 2>&1 &
    server=$!
    read -r number <"$work/display" || number=""
    [ -z "$number" ] || break
    wait "$server" 2>/dev/null
    server=""
done
if [ -z "$number" ]; then
    echo "no X server could start on displays :$first to :$((first + 199)); the last one said:" >&2
    cat "$work/server.log" >&2
    exit 1
fi

DISPLAY=":$number" "$@"
