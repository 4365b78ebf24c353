#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with its own unlocked gnome-keyring, in fresh
# data and runtime folders, so that tests use a real credential store and never the user's.
#   scripts/with-keyring.sh COMMAND [ARGS...]
set -euo pipefail

if [ "${OSTRELLO_IN_KEYRING:-}" != 1 ]; then
    scratch=$(mktemp -d /tmp/ostrello-keyring.XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/data" "$scratch/runtime" "$scratch/config"
    chmod 700 "$scratch/runtime"
    export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config"
    export OSTRELLO_IN_KEYRING=1
    unset DBUS_SESSION_BUS_ADDRESS
    dbus-run-session -- "$0" "$@"
    exit $?
fi

# Inside the session: the unlock password must not be empty, or the daemon asks on a display.
eval "$(printf %s ostrello-test | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
"$@"
