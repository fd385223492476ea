#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Kelpling and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build -G Ninja -DKELPLING_BUILD_TESTS=OFF -DKELPLING_BUILD_BENCH=OFF >/dev/null
cmake --build build --target kelpling
exec build/src/app/kelpling "$@"
