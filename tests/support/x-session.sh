#!/usr/bin/env bash
# Runs a command in an X session of its own: Xvfb on a display it picks itself (several runs
# may go at once) with the openbox window manager, under a home of its own. The command gets
# DISPLAY and QT_QPA_PLATFORM=xcb; its exit status is the script's. Xvfb says its display
# once it listens, and openbox runs its start-up command once it manages the screen: the
# command starts only then, and no step waits on a clock.
#
#   tests/support/x-session.sh COMMAND [ARGUMENT...]
set -euo pipefail

for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || {
        echo "x-session: $tool is missing (scripts/setup-debian.sh installs it)" >&2
        exit 1
    }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/x-session.XXXXXX")
xvfb_pid=""
openbox_pid=""
finish() {
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null && wait "$openbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# Xvfb writes the display's number to the descriptor once it accepts clients.
exec {display_fd}< <(exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp -noreset \
    2>"$work/xvfb.log")
xvfb_pid=$!
number=""
# Bounded only as a guard against an Xvfb that never comes up.
if ! read -r -t 60 number <&"$display_fd" || [ -z "$number" ]; then
    echo "x-session: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
exec {display_fd}<&-
export DISPLAY=":$number"

mkfifo "$work/ready"
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    openbox --sm-disable --startup "sh -c 'echo ready >\"$work/ready\"'" \
    >"$work/openbox.log" 2>&1 &
openbox_pid=$!
# Opened read-write so that an openbox that dies first cannot leave the read waiting for a
# writer; the read itself is bounded only as a guard.
exec {ready_fd}<>"$work/ready"
if ! read -r -t 60 _ <&"$ready_fd"; then
    echo "x-session: openbox did not start:" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi
exec {ready_fd}<&-

status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
