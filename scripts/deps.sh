#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kelpling needs for a given purpose.
#   scripts/deps.sh build   - to build and run the program
#   scripts/deps.sh test    - to build and run every test and benchmark as well
# As root, missing packages are installed with apt-get. Otherwise the one apt-get line to
# run is printed and the script fails.
set -euo pipefail

BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libqt6svg6 libx11-dev libxi-dev libxfixes-dev libgl-dev
    libinput-dev libudev-dev libsystemd-dev
    fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji dbus
)
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    xvfb xdotool x11-xserver-utils x11-utils xauth openbox xfwm4 xfce4-panel mutter kwin-x11
    umockdev libumockdev-dev sway xwayland foot wtype grim systemd syncthing
    clang libclang-rt-14-dev
    python3 python3-pyatspi at-spi2-core reuse dpkg-dev lintian appstream desktop-file-utils
)

purpose=${1:-build}
packages=("${BUILD_PACKAGES[@]}")
if [[ $purpose == test ]]; then
    packages+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
    echo "kelpling: these Debian packages are missing: ${missing[*]}" >&2
    echo "kelpling: install them as root with:" >&2
    echo "    sudo apt-get update && sudo $line" >&2
    exit 1
fi

echo "kelpling: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! apt-get update -qq || ! $line -qq; then
    echo "kelpling: apt-get could not install: ${missing[*]}" >&2
    echo "kelpling: check the network and the apt sources, then run: apt-get update && $line" >&2
    exit 1
fi
