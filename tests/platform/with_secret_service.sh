#!/usr/bin/env bash
# Runs a test program on a private D-Bus session with a new, unlocked keyring in a temporary home,
# so it never touches the user's own secrets. Exits 77 (skipped) when the tools are not installed.
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon gdbus; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (Debian packages dbus-daemon, gnome-keyring, libglib2.0-bin)"
    exit 77
  fi
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
unset VELTO_NO_KEYCHAIN DBUS_SESSION_BUS_ADDRESS
# The daemon stays in the foreground so that it can be ended with the session. The password on its
# standard input creates the login keyring of the temporary home and unlocks it (an empty one
# creates nothing); it guards nothing but this test run.
dbus-run-session -- bash -c '
  printf "velto-test" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  daemon=$!
  trap "kill $daemon 2>/dev/null; wait $daemon 2>/dev/null || true" EXIT
  if ! gdbus wait --session --timeout 20 org.freedesktop.secrets; then
    echo "skipped: the keyring daemon did not start"
    exit 77
  fi
  VELTO_SECRET_SERVICE_TEST=1 "$@"' with_secret_service "$@"
