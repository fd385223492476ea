#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshots again from the real program (Xvfb, openbox, light and dark):
#   scripts/screenshots.sh [FOLDER]     (docs/screenshots by default)
# Needs the test packages (scripts/deps.sh test installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
folder=$(realpath -m "${1:-docs/screenshots}")
mkdir -p "$folder"
cmake -S . -B build -G Ninja -DKELPLING_BUILD_TESTS=ON >/dev/null
cmake --build build --target kelpling kelpling_screenshots
KELPLING_SCREENSHOTS=$folder build/tests/e2e/screenshots/kelpling_screenshots
