#!/bin/sh
# Runs a test program in a network namespace of its own where only the loopback interface is
# up: no default route, as on a machine that is offline. Needs root; skips (77) otherwise.
[ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null || exit 77
exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
