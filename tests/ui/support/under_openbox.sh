#!/usr/bin/env bash
# under_openbox.sh COMMAND...: COMMAND on a virtual X server of its own on which openbox manages
# the windows, as a desktop's window manager does; TUNEHIVE_TEST_WINDOW_MANAGER tells the tests
# it is there. COMMAND starts once openbox is up: a client that connects earlier finds the
# window manager's atoms missing, and keeps them missing for as long as it runs. The exit
# status is COMMAND's. Openbox not up within the tests' wait bound (TUNEHIVE_WAIT_BOUND_MS, from
# the rule for limits in tests/CMakeLists.txt; 30000 ms when run by hand) fails the run.
set -u
exec bash "$(dirname "${BASH_SOURCE[0]}")/../../support/with_x_server.sh" -s "-screen 0 1280x1024x24 -noreset" bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    bound="${TUNEHIVE_WAIT_BOUND_MS:-30000}"
    start=$(date +%s%N)
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        if [ $((($(date +%s%N) - start) / 1000000)) -ge "$bound" ]; then
            echo "openbox did not come up within $bound ms" >&2
            kill "$wm" 2>/dev/null
            exit 1
        fi
        sleep 0.1
    done
    TUNEHIVE_TEST_WINDOW_MANAGER=openbox "$@"
    status=$?
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    exit $status' bash "$@"
