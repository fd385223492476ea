#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Kelpling beside the least a Qt 6 pet can be ("the Qt floor": bench/desktop/floor.cpp) on one
# Xvfb display of its own, in alternating rounds. Prints for each: time from start to its
# 80 x 80 window being mapped, resident memory at rest (5 s after the start), Kelpling's after
# a hover and after opening and closing its profile center, wake-ups a second and CPU while
# nothing happens, CPU while the pointer moves (relative XTest motion), and Kelpling / floor.
# Figures only, never asserted.
#   bench/desktop/desktop_bench.sh [BUILD_DIR]        (ROUNDS=3 by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${ROUNDS:-3}
cmake --build "$build" --target kelpling desktop_floor desktop_x11tool >/dev/null
kelpling=$PWD/$build/src/app/kelpling
floor=$PWD/$build/bench/desktop_floor
tool=$PWD/$build/bench/desktop_x11tool
for t in Xvfb xdotool; do
    command -v "$t" >/dev/null || { echo "desktop_bench: $t is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
exec 3>"$work/displayfd"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; pkill -P $$ 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s $work/displayfd ]] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/displayfd")
export QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus

home=$work/home
mkdir -p "$home/config/Kelpling" "$home/runtime"
chmod 700 "$home/runtime"
printf '[General]\nanalytics_enabled=false\nupdateEndpoint=http://127.0.0.1:9/x.json\n' \
    >"$home/config/Kelpling/Kelpling.conf"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_RUNTIME_DIR=$home/runtime XDG_CACHE_HOME=$home/cache

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
scheduled() { cat /proc/"$1"/task/*/schedstat | awk '{n += $3} END {print n}'; }
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
hz=$(getconf CLK_TCK)

# One program, one round: appends "name figure value" lines to $work/figures.
measure() {
    local name=$1 program=$2 start pid
    xdotool mousemove 300 700
    read -r start pid < <("$tool" mapped 80 80 -- "$program")
    echo "$name start_ms $start" >>"$work/figures"
    sleep 5
    echo "$name rss_rest_kb $(rss_kb "$pid")" >>"$work/figures"
    local s0 c0
    s0=$(scheduled "$pid"); c0=$(cpu_ticks "$pid")
    sleep 30
    echo "$name wakeups_per_s $(( ($(scheduled "$pid") - s0) / 30 ))" >>"$work/figures"
    echo "$name idle_cpu_s $(awk -v a="$(cpu_ticks "$pid")" -v b="$c0" -v h="$hz" 'BEGIN {print (a - b) / h}')" >>"$work/figures"
    local moves=()
    for i in $(seq 1500); do moves+=(mousemove_relative -- 3 0 sleep 0.01 mousemove_relative -- -3 0 sleep 0.01); done
    c0=$(cpu_ticks "$pid")
    xdotool "${moves[@]}"
    echo "$name moving_cpu_s $(awk -v a="$(cpu_ticks "$pid")" -v b="$c0" -v h="$hz" 'BEGIN {print (a - b) / h}')" >>"$work/figures"
    if [[ $name == kelpling ]]; then
        xdotool mousemove 1220 60; sleep 2
        echo "$name rss_hover_kb $(rss_kb "$pid")" >>"$work/figures"
        xdotool mousemove 300 700
        "$program" >/dev/null 2>&1 # a second start opens the first one's profile center
        sleep 2
        "$tool" close "Profile Center" || true
        sleep 2
        echo "$name rss_profile_kb $(rss_kb "$pid")" >>"$work/figures"
    fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
    sleep 1
}

for round in $(seq "$rounds"); do
    measure floor "$floor"
    measure kelpling "$kelpling"
done

printf '%-16s %12s %12s %8s\n' figure floor kelpling ratio
for figure in start_ms rss_rest_kb wakeups_per_s idle_cpu_s moving_cpu_s rss_hover_kb rss_profile_kb; do
    f=$(awk -v f="$figure" '$1 == "floor" && $2 == f {print $3}' "$work/figures" | median)
    k=$(awk -v f="$figure" '$1 == "kelpling" && $2 == f {print $3}' "$work/figures" | median)
    ratio=-
    if [[ -n $f && -n $k ]] && awk -v f="$f" 'BEGIN {exit !(f > 0)}'; then
        ratio=$(awk -v f="$f" -v k="$k" 'BEGIN {printf "%.2f", k / f}')
    fi
    printf '%-16s %12s %12s %8s\n' "$figure" "${f:--}" "${k:--}" "$ratio"
done
