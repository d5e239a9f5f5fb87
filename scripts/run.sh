#!/usr/bin/env bash
# Installs what is missing, builds Velto and starts it; arguments go to velto.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELTO_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" "$build"
exec "$build/src/velto" "$@"
