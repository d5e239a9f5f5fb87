#!/usr/bin/env bash
# Installs every Debian package Velto needs that is not there yet, then configures and builds it.
# Usage: scripts/setup.sh [build-dir]   (quiet when there is nothing to install)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config git ca-certificates
  # interface
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-qpa-plugins
  # the Manage table draws its cells in Qt Quick's own text nodes, declared only in its private headers
  qt6-declarative-private-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qttest fonts-dejavu-core
  # library, controllers, sound and video, network, secrets, logging
  libsqlite3-dev libsdl2-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libcurl4-openssl-dev libsecret-1-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  # Unicode lower-casing of titles
  libicu-dev
  # time zones for the clock and its tests
  tzdata
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the credential-store test: a private session bus with a keyring daemon
  dbus-daemon gnome-keyring libglib2.0-bin
  # the window manager's full-screen state is read over the toolkit's X connection
  libxcb1-dev
  # the desktop test: an X server of its own, a window manager, Mesa's OpenGL and the X tools
  xvfb openbox x11-utils xdotool wmctrl libgl1-mesa-dri libglx-mesa0 python3
  liblsan0
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Build output is shown only when there is something to say.
if ! log=$(cmake --build "$build" -- --quiet 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
if [[ -n "$log" && "$log" != "ninja: no work to do." ]]; then printf '%s\n' "$log"; fi
