#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kelpling on the session bus, end to end.

Under an Xvfb and a dbus-daemon of the test's own, with rest reminders every minute: xdotool
types for a little over a minute while gdbus reads app.kelpling.Kelpling1's properties; the
keystrokes it reads are those typed, `kelpling --today --json` tells the same at once (from
the running program) and from the files once saved,
RestDue turns true, the notice is shown without taking the focus, and SnoozeRest(5) makes
RestDue false again.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BINARY = sys.argv[1]
FAILURES = []
DEST = ["--dest", "app.kelpling.Kelpling", "--object-path", "/app/kelpling/Kelpling"]


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED: " + what, file=sys.stderr)


def start_xvfb():
    # Xvfb picks a free display and writes its number; one that ends without a number (another
    # server took that display at the same moment, on a busy machine) is started again.
    for _ in range(5):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp"], pass_fds=(write,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = os.read(read, 32).decode().strip()
        os.close(read)
        if number:
            return xvfb, ":" + number
        xvfb.wait()
        time.sleep(0.5)
    raise RuntimeError("Xvfb did not start")


def start_bus():
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return bus, bus.stdout.readline().decode().strip()


def properties(env):
    r = subprocess.run(["gdbus", "call", "--session"] + DEST +
                       ["--method", "org.freedesktop.DBus.Properties.GetAll",
                        "app.kelpling.Kelpling1"], env=env, capture_output=True, timeout=30)
    text = r.stdout.decode()
    found = {}
    for name, value in re.findall(r"'(\w+)': <(?:\w+ )?([^>]+)>", text):
        found[name] = {"true": True, "false": False}.get(value, None)
        if found[name] is None:
            found[name] = float(value) if "." in value else int(value)
    return found


def main():
    for tool in ("Xvfb", "dbus-daemon", "gdbus", "xdotool"):
        if not shutil.which(tool):
            print("skipped: no " + tool)
            return 0
    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, ".config", "Kelpling"))
        with open(os.path.join(home, ".config", "Kelpling", "Kelpling.conf"), "w") as f:
            f.write("[General]\nrestReminder=true\nrestEveryMinutes=1\nrestMinutes=2\n")
        xvfb, display = start_xvfb()
        bus, address = start_bus()
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY",)}
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "XDG_RUNTIME_DIR": home, "DISPLAY": display,
                    "DBUS_SESSION_BUS_ADDRESS": address, "LC_ALL": "C.UTF-8",
                    "QT_QPA_PLATFORM": "xcb"})
        program = subprocess.Popen([BINARY], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            deadline = time.time() + 30
            while time.time() < deadline and "Keystrokes" not in properties(env):
                time.sleep(0.5)
            check("Keystrokes" in properties(env), "the interface is on the bus")
            typed = 0
            started = time.time()
            while time.time() - started < 75:
                subprocess.run(["xdotool", "type", "--delay", "30", "abcd"], env=env, timeout=30)
                typed += 4
                time.sleep(1.2)
                if typed == 40:
                    time.sleep(1.5)  # PropertiesChanged at most once a second
                    read = properties(env)
                    check(read.get("Keystrokes") == typed and read.get("RestDue") is False,
                          "counts while typing, no rest due yet: %r" % read)
            time.sleep(1.5)
            read = properties(env)
            check(read.get("Keystrokes") == typed, "all %d keys counted: %r" % (typed, read))
            check(read.get("RestDue") is True and read.get("ActiveMinutes", 0) >= 1,
                  "a rest is due after a minute of typing: %r" % read)
            notice = subprocess.run(["xdotool", "search", "--name", "Time for a rest"], env=env,
                                    capture_output=True).stdout.split()
            focus = subprocess.run(["xdotool", "getwindowfocus"], env=env,
                                   capture_output=True).stdout.strip()
            check(len(notice) == 1, "one notice: %r" % notice)
            check(focus not in notice, "the notice took no focus")
            # At once (the running program's counts, saved or not), and from the files alone
            # once saved, without the bus.
            r = subprocess.run([BINARY, "--today", "--json"], env=env, capture_output=True,
                               timeout=30)
            today = json.loads(r.stdout.decode()) if r.returncode == 0 else {}
            check(today.get("keystrokes") == read.get("Keystrokes") and
                  today.get("mouseClicks") == read.get("MouseClicks"),
                  "--today --json agrees with the bus: %r" % today)
            time.sleep(6)  # the save tick
            files_only = dict(env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
            r = subprocess.run([BINARY, "--today", "--json"], env=files_only,
                               capture_output=True, timeout=30)
            today = json.loads(r.stdout.decode()) if r.returncode == 0 else {}
            check(today.get("keystrokes") == read.get("Keystrokes"),
                  "--today --json from the files agrees with the bus: %r" % today)
            subprocess.run(["gdbus", "call", "--session"] + DEST +
                           ["--method", "app.kelpling.Kelpling1.SnoozeRest", "5"], env=env,
                           capture_output=True, timeout=30)
            time.sleep(1.5)
            check(properties(env).get("RestDue") is False, "SnoozeRest(5): no rest due")
        finally:
            program.terminate()
            program.wait(timeout=30)
            bus.terminate()
            bus.wait(timeout=10)
            xvfb.terminate()
            xvfb.wait(timeout=10)
    if FAILURES:
        print("%d checks failed" % len(FAILURES), file=sys.stderr)
        return 1
    print("bus: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
